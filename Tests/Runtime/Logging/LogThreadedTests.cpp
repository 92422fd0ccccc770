/*
 * Holds one thread inside a listener while another logs, and checks that both messages arrive. Two
 * flags under gMutex, signalled through gChanged, force that order.
 */
#include "Runtime/Logging/LogAssert.h"

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Tests/Runtime/Logging/LogTestSupport.h"

namespace
{
std::mutex gMutex;
std::condition_variable gChanged;
bool gFirstInside = false;
bool gSecondDone = false;
std::vector<std::string> gMessages;
std::vector<bool> gOnMainThread;

void BlockingListener(const char* message, const char*, LogType, bool isMainThread)
{
    std::unique_lock<std::mutex> lock(gMutex);
    gMessages.push_back(message);
    gOnMainThread.push_back(isMainThread);
    if (std::string(message) == "first")
    {
        gFirstInside = true;
        gChanged.notify_all();
        // Waiting releases gMutex, so the second thread can enter this listener meanwhile. The
        // time limit turns a lost message into a failed comparison instead of a hang.
        gChanged.wait_for(lock, std::chrono::seconds(10), [] { return gSecondDone; });
    }
}
} // namespace

using LogThreaded = LogTest;

// The re-entrancy guard is per thread: a thread that is inside a listener must not make other
// threads' messages disappear.
TEST_F(LogThreaded, MessageFromAnotherThreadIsNotDroppedWhileOneIsInsideAListener)
{
    SetStackTraceLogType(kStackTraceLogNone);
    ASSERT_TRUE(RegisterLogMessageCallback(BlockingListener));
    std::thread first([] { DebugStringToFile("first", 0, "x", 1, kLog); });
    std::thread second(
        []
        {
            {
                std::unique_lock<std::mutex> lock(gMutex);
                gChanged.wait_for(lock, std::chrono::seconds(10), [] { return gFirstInside; });
            }
            // Logged without holding gMutex, because the listener locks it on this same thread and
            // would deadlock.
            DebugStringToFile("second", 0, "x", 1, kLog);
            std::lock_guard<std::mutex> lock(gMutex);
            gSecondDone = true;
            gChanged.notify_all();
        });
    first.join();
    second.join();
    UnregisterLogMessageCallback(BlockingListener);

    EXPECT_EQ((std::vector<std::string>{"first", "second"}), gMessages);
    EXPECT_EQ((std::vector<bool>{false, false}), gOnMainThread);
    // The reverse of the listener order: a message reaches the console only after its listeners
    // return, and "first" was held in one until "second" was written.
    EXPECT_EQ("second\nfirst\n", Console());
}
