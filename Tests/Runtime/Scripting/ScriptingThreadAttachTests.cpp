#include "Runtime/Scripting/ScriptingThreadAttach.h"

#include <gtest/gtest.h>

#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Threads/Thread.h"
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
    struct Results
    {
        bool* before;
        bool* inside;
        bool* after;
        int* sum;
    } results{&attachedBefore, &attachedInside, &attachedAfter, &sum};
    Thread worker;
    ASSERT_TRUE(worker.Run(
        [](void* data) -> void*
        {
            Results& results = *static_cast<Results*>(data);
            *results.before = IsCurrentThreadAttachedToScripting();
            {
                ScriptingThreadAttachScope attach;
                *results.inside = IsCurrentThreadAttachedToScripting();
                ScriptingInvocation add(FixtureMethod("Calls", "Add", 2));
                add.AddInt(20);
                add.AddInt(22);
                *results.sum = add.InvokeInt();
            }
            *results.after = IsCurrentThreadAttachedToScripting();
            return nullptr;
        },
        &results));
    worker.WaitForExit(false);
    EXPECT_FALSE(attachedBefore);
    EXPECT_TRUE(attachedInside);
    EXPECT_EQ(sum, 42);
    EXPECT_FALSE(attachedAfter);
}

// Short-lived engine threads that attach, run managed code and end, in turn with managed threads
// that end too: each thread reuses the stack of one that ended before it. The collector must have
// seen every one of them start, or an attaching thread crashes in its first allocation.
TEST(ScriptingThreadAttach, EngineThreadsAttachInTurnWithManagedThreads)
{
    EnsureMonoForTests();
    for (int round = 0; round < 20; ++round)
    {
        int sum = 0;
        Thread worker;
        ASSERT_TRUE(worker.Run(
            [](void* data) -> void*
            {
                ScriptingThreadAttachScope attach;
                ScriptingInvocation add(FixtureMethod("Calls", "Add", 2));
                add.AddInt(40);
                add.AddInt(2);
                *static_cast<int*>(data) = add.InvokeInt();
                return nullptr;
            },
            &sum));
        worker.WaitForExit(false);
        ASSERT_EQ(sum, 42) << "round " << round;

        ScriptingInvocation managed(FixtureMethod("Calls", "SumOnAManagedThread", 1));
        managed.AddInt(32);
        ASSERT_EQ(managed.InvokeInt(), 272) << "round " << round;
    }
}
} // namespace
