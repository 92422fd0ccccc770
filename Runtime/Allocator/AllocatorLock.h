#pragma once
// A small non-recursive spin lock for allocator bookkeeping: the critical sections are a few dozen
// instructions, so a futex round trip would cost more than the work it protects. It never allocates,
// so it is usable while the memory manager itself is being built.
#include <atomic>
#include <thread>

class AllocatorLock
{
public:
    void Lock()
    {
        while (m_Locked.exchange(true, std::memory_order_acquire))
        {
            while (m_Locked.load(std::memory_order_relaxed))
                std::this_thread::yield();
        }
    }
    void Unlock() { m_Locked.store(false, std::memory_order_release); }

    class AutoLock
    {
    public:
        explicit AutoLock(AllocatorLock& lock) : m_Lock(lock) { m_Lock.Lock(); }
        ~AutoLock() { m_Lock.Unlock(); }
        AutoLock(const AutoLock&) = delete;
        AutoLock& operator=(const AutoLock&) = delete;

    private:
        AllocatorLock& m_Lock;
    };

private:
    std::atomic<bool> m_Locked{false};
};
