#pragma once
// The bytes and number of allocations live under each label. Every update is an atomic add, but the
// adds of a thread go to counters of its own, written by it alone, so they need no locked
// read-modify-write: on the allocation path a locked instruction waits for every store the heap
// just made, and two of them per allocation cost more than the bookkeeping they protect. A label's
// figure is the sum over all threads' counters (unsigned, so a block freed by another thread than
// the one that allocated it cancels out exactly).
//
// Thread counters are kept for the life of the statistics: a thread that ends gives its counters
// back (their values stay in the sums) and the next new thread takes them over. Updates that come
// after a thread has given its counters back, and those of a thread already bound to another
// instance, go to a shared set updated with ordinary atomic adds.
#include <atomic>
#include <cstddef>

#include "Runtime/Allocator/AllocatorLock.h"
#include "Runtime/Allocator/MemoryLabels.h"

class LabelStatistics
{
public:
    LabelStatistics();
    ~LabelStatistics();
    LabelStatistics(const LabelStatistics&) = delete;
    LabelStatistics& operator=(const LabelStatistics&) = delete;

    // identifier is in [0, kMemLabelCount).
    void Add(int identifier, size_t size) { Update(identifier, size, 1); }
    void Remove(int identifier, size_t size) { Update(identifier, 0 - size, size_t(0) - 1); }
    size_t GetBytes(int identifier) const { return Sum(&Counters::bytes, identifier); }
    size_t GetCount(int identifier) const { return Sum(&Counters::counts, identifier); }

private:
    struct Counters
    {
        std::atomic<size_t> bytes[kMemLabelCount];
        std::atomic<size_t> counts[kMemLabelCount];
        std::atomic<Counters*> next;
        std::atomic<bool> taken;
        bool shared;
    };
    struct ThreadSlot
    {
        LabelStatistics* owner;
        Counters* counters;
        bool ended; // the thread has given its counters back
    };

    void Update(int identifier, size_t bytes, size_t count)
    {
        Counters* counters = t_Slot.owner == this ? t_Slot.counters : BindThread();
        constexpr auto kRelaxed = std::memory_order_relaxed;
        if (counters->shared)
        {
            counters->bytes[identifier].fetch_add(bytes, kRelaxed);
            counters->counts[identifier].fetch_add(count, kRelaxed);
            return;
        }
        counters->bytes[identifier].store(counters->bytes[identifier].load(kRelaxed) + bytes, kRelaxed);
        counters->counts[identifier].store(counters->counts[identifier].load(kRelaxed) + count, kRelaxed);
    }
    Counters* BindThread();
    size_t Sum(std::atomic<size_t> (Counters::*field)[kMemLabelCount], int identifier) const;
    static void ReleaseThread(void* counters);
    static void ClearCounters(Counters& counters, bool shared);

    Counters m_Shared;
    std::atomic<Counters*> m_First; // every thread's counters, newest first; m_Shared ends the list
    AllocatorLock m_Lock;           // taking and adding thread counters

    // Initial-exec for the same reason as the temporary stack's slot: read on every allocation.
    static constinit thread_local ThreadSlot t_Slot __attribute__((tls_model("initial-exec")));
};
