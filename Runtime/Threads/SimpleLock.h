#pragma once
// A lock that never spins: a counter of holders and waiters, and a semaphore the waiters sleep on.
// Ownership passes in the order the semaphore wakes the waiters. Not recursive.
#include <atomic>
#include <cstdint>

#include "Runtime/Threads/Posix/PlatformSemaphore.h"

class SimpleLock
{
public:
    SimpleLock();
    ~SimpleLock();
    SimpleLock(const SimpleLock&) = delete;
    SimpleLock& operator=(const SimpleLock&) = delete;

    void Lock();
    void Unlock();

    class AutoLock
    {
    public:
        explicit AutoLock(SimpleLock& lock) : m_Lock(lock) { m_Lock.Lock(); }
        ~AutoLock() { m_Lock.Unlock(); }
        AutoLock(const AutoLock&) = delete;
        AutoLock& operator=(const AutoLock&) = delete;

    private:
        SimpleLock& m_Lock;
    };

private:
    std::atomic<int32_t> m_Count{0};
    PlatformSemaphore m_Semaphore;
};
