// Threads and locks seen from several threads; built into the binary that also runs under
// ThreadSanitizer.
#include "Runtime/Threads/Thread.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>

#include <atomic>
#include <cstdint>
#include <cstdio>

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Threads/ConditionVariable.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Posix/PlatformSemaphore.h"
#include "Runtime/Threads/ReadWriteLock.h"
#include "Runtime/Threads/SimpleLock.h"
#include "Runtime/Threads/ThreadCreation.h"
#include "Runtime/Threads/ThreadLifetimeHooks.h"

namespace
{
// How long a test lets a thread that should be blocked run before checking that it still is.
constexpr double kSettle = 0.05;

// Shared by the test and one probe thread. `observed` stays -1 if the thread never reads its
// priority.
struct PriorityProbe
{
    PlatformSemaphore go;
    std::atomic<int> observed{-1};
};

void* ReadOwnPriority(void* data)
{
    PriorityProbe* probe = static_cast<PriorityProbe*>(data);
    // The test signals only after Run has returned, so a priority applied after the thread's
    // creation is in place before it is read.
    probe->go.WaitForSignal();
    probe->observed = GetPlatformThreadSchedulingPriority(pthread_self());
    return nullptr;
}

// Gets its own Thread object as data and looks at the quit flag about every millisecond. It ends
// only once someone raises that flag.
void* LoopUntilQuit(void* data)
{
    Thread* self = static_cast<Thread*>(data);
    while (!self->IsQuitSignaled())
        Thread::Sleep(0.001);
    return nullptr;
}

// Takes the VmSize line of the process status, given in kB, and returns bytes. Returns 0 if the
// file cannot be opened or has no such line, which the caller must treat as a failure.
uint64_t CurrentAddressSpaceBytes()
{
    FILE* status = std::fopen("/proc/self/status", "r");
    if (status == nullptr)
        return 0;
    char line[256];
    unsigned long long kilobytes = 0;
    while (std::fgets(line, sizeof(line), status) != nullptr)
    {
        if (std::sscanf(line, "VmSize: %llu kB", &kilobytes) == 1)
            break;
    }
    std::fclose(status);
    return kilobytes * 1024;
}

void* ReturnAtOnce(void*)
{
    return nullptr;
}
} // namespace

// Priorities only show under a policy with a range; the default policy maps all of them to 0.
TEST(Thread, PriorityIsAppliedAtStartUnlessNormal)
{
    sched_param realTime = {};
    realTime.sched_priority = 10;
    // The new threads inherit this policy. Without permission for it there is no priority range to
    // observe, so the test is skipped.
    if (pthread_setschedparam(pthread_self(), SCHED_RR, &realTime) != 0)
        GTEST_SKIP() << "no permission for a real-time policy here";

    struct Case
    {
        ThreadPriority priority;
        int expected;
    };
    // Threads inherit the creator's policy and priority 10 (range 1..99).
    const Case cases[] = {
        {kNormalPriority, 10}, {kBelowNormalPriority, 5}, {kHighPriority, 99}, {kLowPriority, 1}};
    for (const Case& c : cases)
    {
        PriorityProbe probe;
        probe.go.Create();
        Thread thread;
        thread.SetPriority(c.priority);
        ASSERT_TRUE(thread.Run(ReadOwnPriority, &probe));
        // Lets the probe read its priority now that Run is done.
        probe.go.Signal();
        thread.WaitForExit(false);
        EXPECT_EQ(probe.observed.load(), c.expected) << "priority " << c.priority;
        probe.go.Destroy();
    }
    // Back to the default policy, or the threads of later tests would inherit the real-time one.
    sched_param normal = {};
    pthread_setschedparam(pthread_self(), SCHED_OTHER, &normal);
}

TEST(Thread, WaitForExitSignalsAQuitPollingLoop)
{
    Thread thread;
    thread.SetName("QuitPoller");
    // The body cannot end by itself, so the two checks that follow do not race with its exit.
    ASSERT_TRUE(thread.Run(LoopUntilQuit, &thread));
    EXPECT_TRUE(thread.IsRunning());
    EXPECT_FALSE(thread.IsQuitSignaled());
    // True raises the quit flag before joining. With false the loop would never end and neither
    // would this call.
    thread.WaitForExit(true);
    EXPECT_FALSE(thread.IsRunning());
    // The flag stays raised after the thread has ended.
    EXPECT_TRUE(thread.IsQuitSignaled());
    EXPECT_EQ(thread.GetThreadID(), pthread_t(0));
}

TEST(Thread, RunReportsACreationFailureAndIsNotRunning)
{
    // With the address space limited to a little more than the process uses, small mappings still
    // work but a 4 GB thread stack cannot be mapped.
    rlimit previous;
    ASSERT_EQ(getrlimit(RLIMIT_AS, &previous), 0);
    const uint64_t used = CurrentAddressSpaceBytes();
    // Zero means that the size could not be read, and a limit based on it would be far too low.
    ASSERT_GT(used, 0u);
    rlimit tight = previous;
    // Leaves 512 MiB of room: enough for ordinary allocations, far too little for the stack of
    // almost 4 GiB asked for below.
    tight.rlim_cur = used + (512ull << 20);
    if (setrlimit(RLIMIT_AS, &tight) != 0)
        GTEST_SKIP() << "cannot lower the address-space limit";
    Thread thread;
    thread.SetName("NeverStarts");
    const bool started = thread.Run(ReturnAtOnce, nullptr, 0xFFFFFFFFu);
    // Restored before any check, so that reporting a failure does not run under the tight limit.
    setrlimit(RLIMIT_AS, &previous);
    EXPECT_FALSE(started);
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_EQ(thread.GetThreadID(), pthread_t(0));
    // After the failed start there is nothing to join, so this must return at once.
    thread.WaitForExit(true);
}

namespace
{
// Written by the hooks and the body on the new thread and read by the test, hence the atomics.
// `exitsSeenByBody` stays -1 if the body never ran.
struct HookRecord
{
    std::atomic<uint32_t> startSize{0};
    std::atomic<int> starts{0};
    std::atomic<int> exits{0};
    std::atomic<int> exitsSeenByBody{-1};
};
// Global because the hooks are plain functions that get no pointer to test data.
HookRecord gHookRecord;

void RecordStart(uint32_t size)
{
    gHookRecord.startSize = size;
    ++gHookRecord.starts;
}

void RecordExit()
{
    ++gHookRecord.exits;
}

// Notes how many exit hooks have run by the time the body does; 0 means that the exit hook comes
// after it.
void* NoteExitsSoFar(void*)
{
    gHookRecord.exitsSeenByBody = gHookRecord.exits.load();
    return nullptr;
}

// Runs as a thread body because the size wanted is that of the new thread's temporary allocator,
// not the test's.
void* ReadTemporaryStackSize(void* out)
{
    *static_cast<size_t*>(out) = GetMemoryManager().GetTempAllocatorSize();
    return nullptr;
}
} // namespace

TEST(Thread, BodyRunsBetweenTheInstalledHooks)
{
    // The hooks already installed are kept and put back, since other tests depend on them.
    const ThreadLifetimeHooks previous = SetThreadLifetimeHooks({&RecordStart, &RecordExit});
    Thread thread;
    thread.SetTemporaryMemorySize(12345);
    ASSERT_TRUE(thread.Run(NoteExitsSoFar, nullptr));
    // Joining first makes the counts below final.
    thread.WaitForExit(false);
    SetThreadLifetimeHooks(previous);
    EXPECT_EQ(gHookRecord.starts.load(), 1);
    // The temporary memory size set on the thread is what the start hook receives.
    EXPECT_EQ(gHookRecord.startSize.load(), 12345u);
    EXPECT_EQ(gHookRecord.exitsSeenByBody.load(), 0);
    EXPECT_EQ(gHookRecord.exits.load(), 1);

    // Without hooks a thread still runs.
    SetThreadLifetimeHooks({});
    ASSERT_TRUE(thread.Run(NoteExitsSoFar, nullptr));
    thread.WaitForExit(false);
    SetThreadLifetimeHooks(previous);
    // Still 1 from the first run: the second one called no hook.
    EXPECT_EQ(gHookRecord.starts.load(), 1);
}

TEST(Thread, TheMemoryManagerGivesEveryThreadItsTemporaryStack)
{
    // Called for its effect: the manager's hooks are expected to be in place afterwards.
    GetMemoryManager();
    EXPECT_NE(GetThreadLifetimeHooks().start, nullptr);
    EXPECT_NE(GetThreadLifetimeHooks().exit, nullptr);
    Thread thread;
    thread.SetTemporaryMemorySize(256 * 1024);
    size_t size = 0;
    ASSERT_TRUE(thread.Run(ReadTemporaryStackSize, &size));
    thread.WaitForExit(false);
    // The allocator may be larger than asked for, but not smaller.
    EXPECT_GE(size, 256u * 1024u);
}

TEST(Thread, RunAgainAfterTheBodyReturnedJoinsThePreviousThread)
{
    Thread thread;
    // The second and third rounds are the ones that matter, as each finds an earlier thread that
    // has ended but was not joined.
    for (int i = 0; i < 3; ++i)
    {
        // 16 bytes is below the smallest stack pthreads accepts, and Run must still succeed.
        ASSERT_TRUE(thread.Run(ReturnAtOnce, nullptr, 16));
        // Polls instead of calling WaitForExit, which would do the join that the next Run is meant
        // to do.
        while (thread.IsRunning())
            Thread::Sleep(0.001);
    }
    // Joins the thread of the last round, which no later Run does.
    thread.WaitForExit(false);
}

TEST(Mutex, IsLockedIsTrueWhileAnotherThreadHoldsIt)
{
    struct Shared
    {
        Mutex mutex;
        PlatformSemaphore held, release;
    } shared;
    shared.held.Create();
    shared.release.Create();
    Thread holder;
    holder.Run(
        [](void* data) -> void*
        {
            Shared* s = static_cast<Shared*>(data);
            Mutex::AutoLock lock(s->mutex);
            // Signalled only once the mutex is held, so the test cannot look too early.
            s->held.Signal();
            // Keeps the mutex locked until the test has made its checks.
            s->release.WaitForSignal();
            return nullptr;
        },
        &shared);
    shared.held.WaitForSignal();
    EXPECT_TRUE(shared.mutex.IsLocked());
    // TryLock succeeds for the owner but must fail here, on a thread that does not hold the mutex.
    EXPECT_FALSE(shared.mutex.TryLock());
    shared.release.Signal();
    holder.WaitForExit(false);
    EXPECT_FALSE(shared.mutex.IsLocked());
    // The holder has been joined, so no thread uses the semaphores any more.
    shared.held.Destroy();
    shared.release.Destroy();
}

namespace
{
// The writer sets `step` to 1 before it unlocks, and the late reader copies it once inside. A copy
// of 0 would mean that the reader got in before the writer was done.
struct RwShared
{
    ReadWriteLock lock;
    std::atomic<int> step{0};
    std::atomic<bool> writerIn{false}, lateReaderIn{false};
    std::atomic<int> lateReaderSawWriterDone{0};
};
} // namespace

namespace
{
// Waiters draw tickets 0, 1 and 2 on arrival, and `opened` = n lets through the tickets below n.
// This fixes how many may pass, whichever thread a notification happens to wake.
struct Gate
{
    Mutex mutex;
    ConditionVariable changed;
    int opened = 0; // raised by the test, read by the waiters under the mutex
    std::atomic<int> waiting{0};
    std::atomic<int> through{0};
};

void* WaitAtGate(void* data)
{
    Gate& gate = *static_cast<Gate*>(data);
    Mutex::AutoLock lock(gate.mutex);
    // Drawn under the mutex, which stays held until Wait releases it. Once the test has seen the
    // count and locked the mutex itself, every counted waiter is inside Wait.
    const int ticket = gate.waiting.fetch_add(1);
    // Checked again after each wake-up, since a wake-up does not mean that this ticket is due.
    // With `opened` at 1, ticket 0 leaves and ticket 1 waits again.
    while (gate.opened <= ticket)
        gate.changed.Wait(gate.mutex);
    ++gate.through;
    return nullptr;
}
} // namespace

TEST(ConditionVariable, WaitersGoOnOnlyOnceNotifiedAndTheirConditionHolds)
{
    Gate gate;
    Thread threads[3];
    for (Thread& thread : threads)
        ASSERT_TRUE(thread.Run(WaitAtGate, &gate));
    while (gate.waiting.load() < 3)
        Thread::Sleep(0.001);
    // Gives waiters that go on without a notification time to be noticed.
    Thread::Sleep(kSettle);
    EXPECT_EQ(gate.through.load(), 0);
    {
        Mutex::AutoLock lock(gate.mutex);
        gate.opened = 1;
        gate.changed.NotifyOne(); // may wake a waiter whose ticket is not yet due; it waits again
    }
    // NotifyOne may have woken ticket 1 or 2, which went back to waiting. Waking all of them makes
    // sure that ticket 0 sees the change.
    gate.changed.NotifyAll();
    while (gate.through.load() < 1)
        Thread::Sleep(0.001);
    // Tickets 1 and 2 were woken as well; this gives them time to slip through if their condition
    // were ignored.
    Thread::Sleep(kSettle);
    EXPECT_EQ(gate.through.load(), 1);
    {
        Mutex::AutoLock lock(gate.mutex);
        // Covers the remaining tickets 1 and 2, so that all threads can be joined.
        gate.opened = 3;
        gate.changed.NotifyAll();
    }
    for (Thread& thread : threads)
        thread.WaitForExit(false);
    EXPECT_EQ(gate.through.load(), 3);
}

TEST(ReadWriteLock, WriterWaitsForReadersAndLateReaderWaitsForWriter)
{
    RwShared shared;
    // Two read locks, so the test can release one and see that the writer still waits for the
    // other.
    shared.lock.ReadLock();
    shared.lock.ReadLock();

    Thread writer;
    writer.Run(
        [](void* data) -> void*
        {
            RwShared* s = static_cast<RwShared*>(data);
            s->lock.WriteLock();
            s->writerIn = true;
            // Holds the lock for a while, so a reader let in too early would find `step` still 0.
            Thread::Sleep(kSettle);
            s->writerIn = false;
            // Must come before the unlock, as the late reader may enter right after it.
            s->step = 1;
            s->lock.WriteUnlock();
            return nullptr;
        },
        &shared);
    // Wait until the writer is counted, so the late reader queues behind it.
    while (ReadWriteLockState::Writers(shared.lock.GetState()) == 0)
        Thread::Sleep(0.001);
    EXPECT_FALSE(shared.writerIn);

    Thread lateReader;
    lateReader.Run(
        [](void* data) -> void*
        {
            RwShared* s = static_cast<RwShared*>(data);
            s->lock.ReadLock();
            s->lateReaderIn = true;
            // Copied while the read lock is held, so it shows whether the writer had finished by
            // then.
            s->lateReaderSawWriterDone = s->step.load();
            s->lock.ReadUnlock();
            return nullptr;
        },
        &shared);
    Thread::Sleep(kSettle);
    EXPECT_FALSE(shared.lateReaderIn) << "a reader arriving behind a waiting writer went first";
    EXPECT_FALSE(shared.writerIn) << "the writer entered while readers held the lock";

    shared.lock.ReadUnlock();
    // A shorter pause of 0.05 / 5 = 0.01 s; one reader still holds the lock.
    Thread::Sleep(kSettle / 5);
    EXPECT_FALSE(shared.writerIn) << "the writer entered while one reader still held the lock";
    shared.lock.ReadUnlock();
    writer.WaitForExit(false);
    lateReader.WaitForExit(false);
    EXPECT_TRUE(shared.lateReaderIn);
    // The late reader entered only after the writer had finished its section.
    EXPECT_EQ(shared.lateReaderSawWriterDone.load(), 1);
    EXPECT_EQ(shared.lock.GetState(), 0u);
}

TEST(ReadWriteLock, AFullReaderCountWaitsForRoomInsteadOfOverflowing)
{
    struct Shared
    {
        ReadWriteLock lock;
        std::atomic<bool> in{false};
    } shared;
    // Takes every reader slot from this one thread, so the next reader has no room.
    for (uint32_t i = 0; i < ReadWriteLockState::kMaxReaders; ++i)
        shared.lock.ReadLock();
    Thread extra;
    extra.Run(
        [](void* data) -> void*
        {
            Shared* s = static_cast<Shared*>(data);
            s->lock.ReadLock();
            s->in = true;
            s->lock.ReadUnlock();
            return nullptr;
        },
        &shared);
    Thread::Sleep(kSettle);
    EXPECT_FALSE(shared.in);
    // The readers fill the lowest bits of the word, so one too many would carry into the fields
    // above them.
    EXPECT_EQ(ReadWriteLockState::Writers(shared.lock.GetState()), 0) << "the reader count spilled";
    // Frees one slot, which is all the extra reader needs.
    shared.lock.ReadUnlock();
    extra.WaitForExit(false);
    EXPECT_TRUE(shared.in);
    // Starts at 1 because one of the locks has already been released above.
    for (uint32_t i = 1; i < ReadWriteLockState::kMaxReaders; ++i)
        shared.lock.ReadUnlock();
    EXPECT_EQ(shared.lock.GetState(), 0u);
}

TEST(SimpleLock, SecondLockWaitsAndContendedCounterStaysExact)
{
    struct Shared
    {
        SimpleLock lock;
        // A plain int on purpose: only the lock keeps the increments of several threads apart.
        int counter = 0;
        std::atomic<bool> secondIn{false};
    } shared;
    // Held by the test, so the second thread has to wait.
    shared.lock.Lock();
    Thread second;
    second.Run(
        [](void* data) -> void*
        {
            Shared* s = static_cast<Shared*>(data);
            SimpleLock::AutoLock lock(s->lock);
            s->secondIn = true;
            return nullptr;
        },
        &shared);
    Thread::Sleep(kSettle);
    EXPECT_FALSE(shared.secondIn);
    shared.lock.Unlock();
    second.WaitForExit(false);
    EXPECT_TRUE(shared.secondIn);

    constexpr int kThreads = 4, kIterations = 5000;
    Thread threads[kThreads];
    for (Thread& t : threads)
        t.Run(
            [](void* data) -> void*
            {
                Shared* s = static_cast<Shared*>(data);
                // A constexpr constant can be used here without a capture, so the lambda still
                // converts to a thread body.
                for (int i = 0; i < kIterations; ++i)
                {
                    SimpleLock::AutoLock lock(s->lock);
                    ++s->counter;
                }
                return nullptr;
            },
            &shared);
    for (Thread& t : threads)
        t.WaitForExit(false);
    // 4 * 5000 = 20000. An increment lost between two threads would leave less. The threads are
    // joined, so the counter can be read without the lock.
    EXPECT_EQ(shared.counter, kThreads * kIterations);
}

TEST(PlatformSemaphore, WaitSurvivesSignalInterruptions)
{
    struct sigaction action = {};
    // An empty handler is needed because the default action of SIGUSR1 ends the process.
    action.sa_handler = [](int) {};
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: the wait is interrupted and must be resumed by the semaphore itself.
    struct sigaction previous;
    sigaction(SIGUSR1, &action, &previous);

    struct Shared
    {
        PlatformSemaphore semaphore;
        std::atomic<bool> signalled{false};
        std::atomic<bool> returnedEarly{false};
        std::atomic<bool> result{false};
    } shared;
    shared.semaphore.Create();
    Thread waiter;
    waiter.Run(
        [](void* data) -> void*
        {
            Shared* s = static_cast<Shared*>(data);
            s->result = s->semaphore.WaitForSignal();
            // `signalled` is raised before the semaphore is, so finding it false here means that
            // an interruption ended the wait.
            s->returnedEarly = !s->signalled.load();
            return nullptr;
        },
        &shared);
    for (int i = 0; i < 10; ++i)
    {
        // Gives the thread time to get back into its wait, so that the next signal interrupts it
        // again.
        Thread::Sleep(0.005);
        pthread_kill(waiter.GetThreadID(), SIGUSR1);
    }
    // Must come before Signal, or a correct wake-up could be counted as an early one.
    shared.signalled = true;
    shared.semaphore.Signal();
    waiter.WaitForExit(false);
    // Put back only after the waiter has ended, so no signal sent above meets the default action.
    sigaction(SIGUSR1, &previous, nullptr);
    EXPECT_TRUE(shared.result);
    EXPECT_FALSE(shared.returnedEarly);
    shared.semaphore.Destroy();
}

namespace
{
std::atomic<int> s_WrappedCreates{0};
std::atomic<int> s_WrappedJoins{0};

// Counts the call and passes it on to the system, so a real thread starts.
int CountingCreate(pthread_t* thread, const pthread_attr_t* attributes, void* (*body)(void*), void* argument)
{
    ++s_WrappedCreates;
    return pthread_create(thread, attributes, body, argument);
}

int CountingJoin(pthread_t thread, void** result)
{
    ++s_WrappedJoins;
    return pthread_join(thread, result);
}

void* SetFlag(void* flag)
{
    static_cast<std::atomic<bool>*>(flag)->store(true);
    return nullptr;
}
} // namespace

// Threads start and end through the installed functions (a collector's wrappers) and through the
// system's own once those are taken away again.
TEST(Thread, StartsAndJoinsThroughTheInstalledCreationFunctions)
{
    // The counters outlive the test, so they are cleared in case it is run more than once.
    s_WrappedCreates = 0;
    s_WrappedJoins = 0;
    const ThreadCreationFunctions previous = SetThreadCreationFunctions({CountingCreate, CountingJoin});
    std::atomic<bool> ran{false};
    {
        Thread thread;
        ASSERT_TRUE(thread.Run(SetFlag, &ran));
        // Joined before the functions are exchanged, so the thread is created and joined by the
        // same pair.
        thread.WaitForExit(false);
    }
    // Puts the earlier functions back and returns the ones being replaced, which are checked
    // below.
    const ThreadCreationFunctions installed = SetThreadCreationFunctions(previous);
    EXPECT_TRUE(ran.load());
    EXPECT_EQ(s_WrappedCreates.load(), 1);
    EXPECT_EQ(s_WrappedJoins.load(), 1);
    EXPECT_EQ(installed.create, &CountingCreate);

    // Cleared so that the flag shows whether the second thread ran.
    ran = false;
    {
        Thread thread;
        ASSERT_TRUE(thread.Run(SetFlag, &ran));
        thread.WaitForExit(false);
    }
    EXPECT_TRUE(ran.load());
    // Still 1: the second thread ran, but not through the counting functions.
    EXPECT_EQ(s_WrappedCreates.load(), 1);
    EXPECT_EQ(s_WrappedJoins.load(), 1);
}
