#include "Runtime/Allocator/LabelStatistics.h"

#include <cstring>
#include <new>
#include <pthread.h>

#include "Runtime/Allocator/LowLevelAllocator.h"

constinit thread_local LabelStatistics::ThreadSlot LabelStatistics::t_Slot
    __attribute__((tls_model("initial-exec"))) = {nullptr, nullptr, false};

namespace
{
// One key for all instances: its destructor only needs the counters it was given.
pthread_key_t gThreadExitKey;
} // namespace

void LabelStatistics::ClearCounters(Counters& counters, bool shared)
{
    for (int i = 0; i < kMemLabelCount; ++i)
    {
        counters.bytes[i].store(0, std::memory_order_relaxed);
        counters.counts[i].store(0, std::memory_order_relaxed);
    }
    counters.next.store(nullptr, std::memory_order_relaxed);
    counters.taken.store(shared, std::memory_order_relaxed);
    counters.shared = shared;
}

LabelStatistics::LabelStatistics()
{
    ClearCounters(m_Shared, true);
    m_First.store(&m_Shared, std::memory_order_release);
}

LabelStatistics::~LabelStatistics()
{
    // Only instances other than the process-wide one end (tests). Counters still taken by another
    // running thread are left to it: its exit hook writes to them later.
    if (t_Slot.owner == this)
    {
        t_Slot.counters->taken.store(false, std::memory_order_relaxed);
        pthread_setspecific(gThreadExitKey, nullptr);
        t_Slot = {nullptr, nullptr, false};
    }
    Counters* counters = m_First.load(std::memory_order_acquire);
    while (counters != &m_Shared)
    {
        Counters* next = counters->next.load(std::memory_order_relaxed);
        if (!counters->taken.load(std::memory_order_acquire))
        {
            counters->~Counters();
            LowLevelAllocator::Free(counters);
        }
        counters = next;
    }
}

LabelStatistics::Counters* LabelStatistics::BindThread()
{
    // A thread counts for one instance only; for any other, and once it is ending, it uses the
    // shared counters.
    if (t_Slot.owner != nullptr || t_Slot.ended)
        return &m_Shared;
    static const bool s_ExitKeyCreated = pthread_key_create(&gThreadExitKey, &ReleaseThread) == 0;
    if (!s_ExitKeyCreated)
        return &m_Shared;
    Counters* counters = nullptr;
    {
        AllocatorLock::AutoLock lock(m_Lock);
        for (Counters* c = m_First.load(std::memory_order_relaxed); c != &m_Shared;
             c = c->next.load(std::memory_order_relaxed))
        {
            bool expected = false;
            if (c->taken.compare_exchange_strong(expected, true, std::memory_order_acquire))
            {
                counters = c;
                break;
            }
        }
        if (counters == nullptr)
        {
            // From the C heap directly: these counters serve the manager itself.
            void* memory = LowLevelAllocator::Malloc(sizeof(Counters));
            if (memory == nullptr)
                return &m_Shared;
            counters = new (memory) Counters;
            ClearCounters(*counters, false);
            counters->taken.store(true, std::memory_order_relaxed);
            counters->next.store(m_First.load(std::memory_order_relaxed), std::memory_order_relaxed);
            m_First.store(counters, std::memory_order_release);
        }
    }
    if (pthread_setspecific(gThreadExitKey, counters) != 0)
    {
        // Without the exit hook the counters could never be given back; keep them taken and count
        // this thread in the shared ones.
        return &m_Shared;
    }
    t_Slot = {this, counters, false};
    return counters;
}

void LabelStatistics::ReleaseThread(void* counters)
{
    // Anything the ending thread still frees from here on is counted in the shared counters (a
    // bound thread that is not the owner gets those): the released ones may already belong to a
    // new thread, and the owner itself may be gone by then.
    t_Slot = {nullptr, nullptr, true};
    static_cast<Counters*>(counters)->taken.store(false, std::memory_order_release);
}

size_t LabelStatistics::Sum(std::atomic<size_t> (Counters::*field)[kMemLabelCount], int identifier) const
{
    size_t total = 0;
    for (const Counters* c = m_First.load(std::memory_order_acquire); c != nullptr;
         c = c->next.load(std::memory_order_acquire))
        total += (c->*field)[identifier].load(std::memory_order_relaxed);
    // Counters of different threads are read at slightly different moments: a free seen before
    // its allocation would show as a wrapped, huge figure.
    return ptrdiff_t(total) < 0 ? 0 : total;
}
