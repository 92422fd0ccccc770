#include "Runtime/Scripting/ScriptingThreadAttach.h"

#include <gtest/gtest.h>

#include <thread>

#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Tests/Runtime/Mono/MonoTestSupport.h"

namespace
{
// An engine thread attaches before it calls managed code and is known to the runtime only while
// attached. (This starts a thread but stays out of the threaded binary: Mono is not part of the
// ThreadSanitizer build.)
TEST(ScriptingThreadAttach, AnEngineThreadAttachesToCallManagedCode)
{
    EnsureMonoForTests();
    {
        ScriptingThreadAttachScope mainThread;
        EXPECT_TRUE(mainThread.IsAttached()) << "the main thread is attached already";
    }
    EXPECT_TRUE(IsCurrentThreadAttachedToScripting()) << "and stays attached";

    bool attachedBefore = true;
    bool attachedInside = false;
    bool attachedAfter = true;
    int sum = 0;
    std::thread worker(
        [&]
        {
            attachedBefore = IsCurrentThreadAttachedToScripting();
            {
                ScriptingThreadAttachScope attach;
                attachedInside = IsCurrentThreadAttachedToScripting();
                ScriptingInvocation add(FixtureMethod("Calls", "Add", 2));
                add.AddInt(20);
                add.AddInt(22);
                sum = add.InvokeInt();
            }
            attachedAfter = IsCurrentThreadAttachedToScripting();
        });
    worker.join();
    EXPECT_FALSE(attachedBefore);
    EXPECT_TRUE(attachedInside);
    EXPECT_EQ(sum, 42);
    EXPECT_FALSE(attachedAfter);
}
} // namespace
