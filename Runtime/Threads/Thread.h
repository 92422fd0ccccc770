#pragma once
// An engine thread: runs one entry function on a new POSIX thread, between the start and exit hooks
// that the memory manager installs (ThreadLifetimeHooks.h). A Thread is started, prioritised and joined by
// its owner on one thread; the entry function polls IsQuitSignaled to learn when to stop.
#include <atomic>
#include <cstdint>

#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Threads/Posix/PlatformThread.h"
#include "Runtime/Threads/ThreadPriority.h"

class Thread
{
public:
    typedef void* (*EntryFunction)(void* userData);

    Thread();
    // Joins a thread that was left running (after asking it to quit), so that its body never
    // outlives the object it reads.
    ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // stackSize 0 means the system default. Returns false (and logs) when no thread could be made.
    bool Run(EntryFunction entry, void* userData, uint32_t stackSize = 0, int processor = -1);
    bool IsRunning() const { return m_Running.load(); }
    void SignalQuit();
    bool IsQuitSignaled() const { return m_QuitRequested.load(); }
    void WaitForExit(bool signalQuit = true);

    void SetPriority(ThreadPriority priority);
    ThreadPriority GetPriority() const { return m_Priority; }
    // The name is not copied; it is used in messages and as the system's thread name.
    void SetName(const char* name) { m_Name = name; }
    const char* GetName() const { return m_Name; }
    // Size of the thread's temporary stack allocator; takes effect at the next Run.
    void SetTemporaryMemorySize(uint32_t size) { m_TemporaryMemorySize = size; }
    uint32_t GetTemporaryMemorySize() const { return m_TemporaryMemorySize; }
    // The POSIX handle while a thread exists (0 before Run and after WaitForExit).
    CurrentThread::ThreadID GetThreadID() const { return m_Thread.m_Handle; }

    static void Sleep(double seconds);
    static CurrentThread::ThreadID GetCurrentThreadID();
    // Binding to a processor is not done on this platform.
    static void SetCurrentThreadProcessor(int processor);
    // CPU time the thread has used, in seconds; 0 when it cannot be measured.
    static double GetThreadRunningTime(CurrentThread::ThreadID thread);

private:
    static void* ThreadBody(void* self);
    void Join();

    PlatformThread m_Thread;
    void* m_UserData = nullptr;
    EntryFunction m_Entry = nullptr;
    std::atomic<bool> m_Running{false};
    std::atomic<bool> m_QuitRequested{false};
    ThreadPriority m_Priority = kNormalPriority;
    uint32_t m_TemporaryMemorySize = 65536;
    const char* m_Name = nullptr;
};
