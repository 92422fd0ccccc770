#include "Runtime/Threads/Thread.h"

#include <limits.h>
#include <pthread.h>
#include <time.h>

#include <cstdio>
#include <cstring>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Threads/ThreadCreation.h"
#include "Runtime/Threads/ThreadLifetimeHooks.h"

namespace
{
const char* NameForMessages(const char* name)
{
    return name != nullptr ? name : "";
}

// The system keeps at most 15 characters of a thread name.
void SetSystemThreadName(const char* name)
{
    if (name == nullptr || name[0] == '\0')
        return;
    char shortName[16];
    std::snprintf(shortName, sizeof(shortName), "%s", name);
    pthread_setname_np(pthread_self(), shortName);
}
} // namespace

Thread::Thread() = default;

Thread::~Thread()
{
    if (m_Thread.m_Handle != 0)
    {
        if (IsRunning())
            AssertString("A thread is destroyed while it runs; asking it to quit and waiting for it");
        WaitForExit(true);
    }
}

bool Thread::Run(EntryFunction entry, void* userData, uint32_t stackSize, int processor)
{
    if (IsRunning())
    {
        ErrorString("Thread::Run called on a thread that is still running");
        return false;
    }
    // A previous body has returned but was never joined; join it now rather than lose its handle.
    if (m_Thread.m_Handle != 0)
        Join();

    m_UserData = userData;
    m_Entry = entry;
    m_QuitRequested.store(false);
    m_Running.store(true);

    pthread_attr_t attributes;
    pthread_attr_t* usedAttributes = nullptr;
    if (stackSize != 0)
    {
        pthread_attr_init(&attributes);
        // The system refuses stacks below its minimum and would then silently use the default.
        const size_t size = stackSize < PTHREAD_STACK_MIN ? PTHREAD_STACK_MIN : stackSize;
        pthread_attr_setstacksize(&attributes, size);
        usedAttributes = &attributes;
    }
    pthread_t handle = 0;
    const int result = CreatePlatformThread(&handle, usedAttributes, ThreadBody, this);
    if (usedAttributes != nullptr)
        pthread_attr_destroy(usedAttributes);
    if (result != 0)
    {
        m_Running.store(false);
        m_Thread.m_Handle = 0;
        char message[256];
        std::snprintf(message, sizeof(message), "Failed to create thread '%s' (%s)", NameForMessages(m_Name),
                      std::strerror(result));
        ErrorString(message);
        return false;
    }
    m_Thread.m_Handle = handle;
    m_Thread.m_Processor = processor;
    // Under the default time-sharing policy this is 0. Recording the inherited value keeps a
    // real-time parent's threads valid when they are set back to normal.
    m_Thread.m_NormalPriority = GetPlatformThreadSchedulingPriority(handle);
    if (m_Priority != kNormalPriority)
        ApplyPlatformThreadPriority(m_Thread, m_Priority);
    return true;
}

void* Thread::ThreadBody(void* self)
{
    Thread* thread = static_cast<Thread*>(self);
    // Read once: the exit hook that runs is the partner of the start hook that ran.
    const ThreadLifetimeHooks hooks = GetThreadLifetimeHooks();
    if (hooks.start != nullptr)
        hooks.start(thread->m_TemporaryMemorySize);
    // Entering the platform thread would bind it to m_Processor; this platform does not.
    SetSystemThreadName(thread->m_Name);
    void* result = thread->m_Entry(thread->m_UserData);
    // A sequentially consistent read-modify-write is a full barrier: everything the entry function
    // wrote is visible to whoever sees the thread stopped.
    thread->m_Running.exchange(false);
    if (hooks.exit != nullptr)
        hooks.exit();
    return result;
}

void Thread::SignalQuit()
{
    // A full barrier, as a sequentially consistent read-modify-write.
    m_QuitRequested.exchange(true);
}

void Thread::WaitForExit(bool signalQuit)
{
    if (IsRunning() && signalQuit)
        SignalQuit();
    Join();
    m_Running.store(false);
}

void Thread::Join()
{
    if (m_Thread.m_Handle == 0)
        return;
    if (pthread_equal(m_Thread.m_Handle, pthread_self()))
    {
        char message[256];
        std::snprintf(message, sizeof(message), "***Thread '%s' tried to join itself!***",
                      NameForMessages(m_Name));
        ErrorString(message);
        return;
    }
    const int result = JoinPlatformThread(m_Thread.m_Handle, nullptr);
    if (result != 0)
    {
        char message[64];
        std::snprintf(message, sizeof(message), "Error joining threads: %d", result);
        ErrorString(message);
    }
    m_Thread.m_Handle = 0;
}

void Thread::SetPriority(ThreadPriority priority)
{
    if (priority == m_Priority)
        return;
    m_Priority = priority;
    if (IsRunning())
        ApplyPlatformThreadPriority(m_Thread, priority);
}

void Thread::Sleep(double seconds)
{
    timespec request;
    if (ComputeSleepRequest(seconds, request))
        nanosleep(&request, nullptr);
}

CurrentThread::ThreadID Thread::GetCurrentThreadID()
{
    return pthread_self();
}

void Thread::SetCurrentThreadProcessor(int) {}

double Thread::GetThreadRunningTime(CurrentThread::ThreadID thread)
{
    clockid_t clock;
    if (pthread_getcpuclockid(thread, &clock) != 0)
        return 0.0;
    timespec time;
    if (clock_gettime(clock, &time) != 0)
        return 0.0;
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_nsec) * 1.0e-9;
}
