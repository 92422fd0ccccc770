/*
 * Checks the parts of the threading code that a single thread can exercise: the arithmetic that
 * turns priorities and sleep times into system values, the state of a thread that never ran,
 * semaphore counts and error text, and the packed word behind the reader/writer lock. The
 * arithmetic is tested with tables of plain numbers, so it needs no real-time permission. The
 * semaphore and lock tests make only calls that can succeed at once, since a blocked call would
 * have no other thread to wake it.
 */
#include "Runtime/Threads/Thread.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <string>

#include "Runtime/Threads/Posix/PlatformSemaphore.h"
#include "Runtime/Threads/Posix/PlatformThread.h"
#include "Runtime/Threads/ReadWriteLock.h"

TEST(ThreadPriorityMapping, MapsEachPriorityIntoThePolicyRange)
{
    struct Case
    {
        ThreadPriority priority;
        int normal, minimum, maximum, expected;
    };
    // Low and high take the ends of the range and normal keeps the creator's value. Below normal
    // lies halfway between minimum and normal: (1 + 10) / 2 gives 5.
    const Case cases[] = {
        // The default time-sharing policy: everything lands on 0.
        {kLowPriority, 0, 0, 0, 0},
        {kBelowNormalPriority, 0, 0, 0, 0},
        {kNormalPriority, 0, 0, 0, 0},
        {kHighPriority, 0, 0, 0, 0},
        // A real-time range 1..99 with the thread created at 10.
        {kLowPriority, 10, 1, 99, 1},
        {kBelowNormalPriority, 10, 1, 99, 5},
        {kNormalPriority, 10, 1, 99, 10},
        {kHighPriority, 10, 1, 99, 99},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ComputePlatformThreadPriority(c.priority, c.normal, c.minimum, c.maximum), c.expected)
            << "priority " << c.priority << " normal " << c.normal;
}

TEST(ThreadSleep, RequestSplitsSecondsAndNanoseconds)
{
    struct Case
    {
        double seconds;
        time_t expectedSeconds;
        long expectedNanoseconds;
    };
    // Above 2^24 = 16777216 floats are 2 apart. As a float, 16777217.5 becomes 16777218 and
    // 16777217 becomes 16777216, so seconds taken from the float would be off by one.
    const Case cases[] = {
        {0.0015, 0, 1500000},
        {0.0, 0, 0},
        {2.25, 2, 250000000},
        // The float rounds up past the double: the fraction would be -0.5 s.
        {16777217.5, 16777217, 500000000},
        // The float rounds down a whole second: the fraction would be exactly 1 s.
        {16777217.0, 16777217, 0},
    };
    for (const Case& c : cases)
    {
        // Filled with invalid values, so a field left unwritten shows up.
        timespec request = {-1, -1};
        ASSERT_TRUE(ComputeSleepRequest(c.seconds, request)) << c.seconds;
        EXPECT_EQ(request.tv_sec, c.expectedSeconds) << c.seconds;
        EXPECT_EQ(request.tv_nsec, c.expectedNanoseconds) << c.seconds;
    }
}

TEST(ThreadSleep, NegativeOrNotANumberRequestsNothing)
{
    // NaN needs its own case because every ordered comparison with it is false, so testing for
    // `seconds < 0` would let it through.
    for (double seconds : {-1.0, -1.0e-9, -0.5, std::nan("")})
    {
        timespec request = {};
        EXPECT_FALSE(ComputeSleepRequest(seconds, request)) << seconds;
    }
    // Returns at once instead of handing nanosleep an invalid request.
    Thread::Sleep(-5.0);
}

TEST(Thread, WaitForExitOnANeverStartedThreadReturnsAtOnce)
{
    Thread thread;
    EXPECT_FALSE(thread.IsRunning());
    // There is no thread to join, whether or not a quit is asked for.
    thread.WaitForExit(true);
    thread.WaitForExit(false);
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_EQ(thread.GetThreadID(), pthread_t(0));
    EXPECT_EQ(thread.GetPriority(), kNormalPriority);
    EXPECT_EQ(thread.GetTemporaryMemorySize(), 65536u);
}

TEST(PlatformSemaphore, FailureMessageNamesTheOperationAndTheSystemError)
{
    for (const char* verb : {"open", "destroy", "wait on", "post to"})
    {
        char message[256];
        FormatSemaphoreFailure(message, sizeof(message), verb, EINVAL);
        EXPECT_EQ(std::string(message),
                  std::string("Failed to ") + verb + " a semaphore (" + std::strerror(EINVAL) + ")\n");
    }
}

TEST(PlatformSemaphore, CountsSignalsOnOneThread)
{
    PlatformSemaphore semaphore;
    ASSERT_TRUE(semaphore.Create());
    // Both signals come before the waits and are counted, so neither wait blocks.
    EXPECT_TRUE(semaphore.Signal());
    EXPECT_TRUE(semaphore.Signal());
    EXPECT_TRUE(semaphore.WaitForSignal());
    EXPECT_TRUE(semaphore.WaitForSignal());
    EXPECT_TRUE(semaphore.Destroy());
}

TEST(ReadWriteLockState, FieldsPackAndUnpackAtTheirLimits)
{
    using namespace ReadWriteLockState;
    // All fields are full at once, so one spilling into its neighbour would change a value read
    // back.
    const uint32_t state = Pack(kMaxReaders, kMaxWaitingReaders, kMaxWriters);
    EXPECT_EQ(Readers(state), kMaxReaders);
    EXPECT_EQ(WaitingReaders(state), kMaxWaitingReaders);
    EXPECT_EQ(Writers(state), kMaxWriters);
    // The writer count starts at bit 22 and the waiting readers at bit 11, above the readers.
    EXPECT_EQ(Pack(0, 0, 1), 1u << 22);
    EXPECT_EQ(Pack(0, 1, 0), 1u << 11);
}

TEST(ReadWriteLock, UncontendedLocksLeaveTheWordClear)
{
    ReadWriteLock lock;
    lock.ReadLock();
    lock.ReadLock();
    EXPECT_EQ(ReadWriteLockState::Readers(lock.GetState()), 2u);
    lock.ReadUnlock();
    lock.ReadUnlock();
    lock.WriteLock();
    EXPECT_EQ(ReadWriteLockState::Writers(lock.GetState()), 1);
    lock.WriteUnlock();
    EXPECT_EQ(lock.GetState(), 0u);
    // An unlock without a holder is reported and leaves the word intact.
    lock.ReadUnlock();
    lock.WriteUnlock();
    EXPECT_EQ(lock.GetState(), 0u);
}
