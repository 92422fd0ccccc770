#include "Runtime/Threads/CurrentThread.h"

#include <atomic>

namespace
{
std::atomic<pthread_t> gMainThread{};

// Runs before ordinary static constructors, so the memory manager's first use during static
// initialisation already knows the main thread.
__attribute__((constructor(101))) void RecordStaticInitThread()
{
    gMainThread.store(pthread_self(), std::memory_order_relaxed);
}
} // namespace

CurrentThread::ThreadID CurrentThread::GetID()
{
    return pthread_self();
}

bool CurrentThread::IsMainThread()
{
    return pthread_equal(pthread_self(), gMainThread.load(std::memory_order_relaxed)) != 0;
}

void CurrentThread::SetMainThread()
{
    gMainThread.store(pthread_self(), std::memory_order_relaxed);
}
