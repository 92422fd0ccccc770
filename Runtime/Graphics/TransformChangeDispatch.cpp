/*
 * Hands out one bit per registered system and keeps a queue of stores with changes still to be
 * read. Marking code sets bits in a slot's systemChanged and in the store's combinedSystemChanged,
 * then QueueTransformChangeIfHasChanged enters the store. A gather walks the queue in GatherRange,
 * reports and clears one system's bits, and drops stores that have nothing left for other systems.
 * A queued store records its own position in dispatchQueueIndex, so the queue and that field have
 * to change together.
 */
#include "Runtime/Graphics/TransformChangeDispatch.h"

#include <atomic>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Graphics/TransformHierarchy.h"
#include "Runtime/Logging/LogAssert.h"

// Null until InitializeClass runs; creating and destroying stores test for that and then do
// without the queue.
TransformChangeDispatch* gTransformChangeDispatch = nullptr;

void TransformChangeDispatch::InitializeClass()
{
    Assert(gTransformChangeDispatch == nullptr);
    if (gTransformChangeDispatch == nullptr)
        gTransformChangeDispatch = ZELTA_NEW(TransformChangeDispatch, kMemTransform)();
}

void TransformChangeDispatch::CleanupClass()
{
    ZELTA_DELETE(gTransformChangeDispatch, kMemTransform);
}

// Takes the lowest free bit, so one given up by UnregisterSystem is used again. With bits 0 and 1
// taken, the handle gets index 2 and the bit value 4; an interest of 5 (translation and scale)
// then adds 4 to m_InterestMasks[0] and m_InterestMasks[2].
TransformChangeSystemHandle TransformChangeDispatch::RegisterSystem(uint32_t interest)
{
    TransformChangeSystemHandle handle;
    for (int bit = 0; bit < kMaxSystems; ++bit)
    {
        if ((m_RegisteredSystems & (1u << bit)) == 0)
        {
            handle.index = bit;
            break;
        }
    }
    if (!handle.IsValid())
    {
        // The message keeps the engine's historical wording, which log filters match.
        ErrorString("Only up to 32 subystems are supported in TransformChangeDispatch");
        return handle;
    }
    const uint32_t bit = 1u << handle.index;
    m_RegisteredSystems |= bit;
    for (int type = 0; type < kInterestTypeCount; ++type)
    {
        if (interest & (1u << type))
            m_InterestMasks[type] |= bit;
    }
    return handle;
}

void TransformChangeDispatch::UnregisterSystem(TransformChangeSystemHandle& handle)
{
    if (!handle.IsValid())
        return;
    const uint32_t bit = 1u << handle.index;
    m_RegisteredSystems &= ~bit;
    for (uint32_t& mask : m_InterestMasks)
        mask &= ~bit;
    // Were the mask to outlive its system, the next owner of the bit would be left out of queueing
    // and gathering.
    if (m_HasChangedSystemMask == bit)
        m_HasChangedSystemMask = 0;
    handle.index = TransformChangeSystemHandle::kInvalidIndex;
}

uint32_t TransformChangeDispatch::GetChangeMaskForInterest(uint32_t interest) const
{
    uint32_t mask = 0;
    for (int type = 0; type < kInterestTypeCount; ++type)
    {
        if (interest & (1u << type))
            mask |= m_InterestMasks[type];
    }
    return mask;
}

// The store receives a snapshot: registering or unregistering a system later does not touch the
// masks copied here.
void TransformChangeDispatch::InitTransformHierarchyTRSChangedMasks(TransformHierarchy& h) const
{
    h.translationInterestMask = GetChangeMaskForInterest(kInterestTranslation);
    h.rotationInterestMask = GetChangeMaskForInterest(kInterestRotation);
    h.scaleInterestMask = GetChangeMaskForInterest(kInterestScale);
    h.boundsInterestMask = GetChangeMaskForInterest(kInterestBounds);
}

void TransformChangeDispatch::SetHasChangedSystem(TransformChangeSystemHandle handle)
{
    m_HasChangedSystemMask = handle.IsValid() ? 1u << handle.index : 0;
}

void TransformChangeDispatch::QueueTransformChangeIfHasChanged(TransformHierarchy& h)
{
    // A store already waiting keeps its one entry, however many more of its slots change.
    if (h.dispatchQueueIndex != -1)
        return;
    // The "has changed" flag alone never queues a store: nobody gathers it.
    if ((h.combinedSystemChanged & ~m_HasChangedSystemMask) == 0)
        return;
    h.dispatchQueueIndex = int32_t(m_Queue.size());
    m_Queue.push_back(&h);
}

// Fills the gap with the last entry, so removal needs no shifting but changes the order: taking A
// out of A, B, C leaves C, B, with C's index set to 0.
void TransformChangeDispatch::RemoveTransformHierarchy(TransformHierarchy& h)
{
    const int32_t position = h.dispatchQueueIndex;
    if (position == -1)
        return;
    Assert(size_t(position) < m_Queue.size() && m_Queue[position] == &h);
    TransformHierarchy* moved = m_Queue.back();
    m_Queue[position] = moved;
    moved->dispatchQueueIndex = position;
    m_Queue.pop_back();
    // Has to come after the write to moved: when h is itself the last entry, both are the same
    // store and -1 must be the value that remains.
    h.dispatchQueueIndex = -1;
}

void TransformChangeDispatch::SetSystemInterested(TransformAccess access, TransformChangeSystemHandle handle,
                                                  bool interested)
{
    if (!handle.IsValid() || access.hierarchy == nullptr)
        return;
    TransformHierarchy& h = *access.hierarchy;
    // The store's copied masks may date from before this system registered, so they are refreshed
    // before the slot starts to take its bit.
    InitTransformHierarchyTRSChangedMasks(h);
    const uint32_t bit = 1u << handle.index;
    if (interested)
        h.Slot(access.index).systemInterested |= bit;
    else
    {
        h.Slot(access.index).systemInterested &= ~bit;
        // A change not yet gathered is dropped along with the interest. The bit may linger in
        // combinedSystemChanged, which costs the next gather one walk that finds nothing and
        // clears it.
        h.Slot(access.index).systemChanged &= ~bit;
    }
}

bool TransformChangeDispatch::GetSubSystemInterested(TransformAccessReadOnly access,
                                                     TransformChangeSystemHandle handle) const
{
    if (!handle.IsValid() || access.hierarchy == nullptr)
        return false;
    return (access.hierarchy->Slot(access.index).systemInterested >> handle.index) & 1u;
}

// Compacts while it reads: kept never passes q, so only entries already visited are overwritten.
// If just B of A, B, C still has another system's bit pending, B ends up at begin and 1 is
// returned. The callback must not queue or remove stores, since the queue is half rewritten while
// it runs, and its entries live in a stack buffer that is reused after it returns.
size_t TransformChangeDispatch::GatherRange(size_t begin, size_t end, uint32_t systemBit,
                                            PerBatchCallback perBatch, void* userData)
{
    // One batch for the whole range: a scene of single-transform roots would otherwise call back
    // once a store.
    TransformAccessReadOnly batch[kBatchSize];
    int count = 0;
    auto add = [&](const TransformHierarchy& h, int32_t i)
    {
        batch[count++] = TransformAccessReadOnly{&h, i};
        // Flushing at a full buffer splits 300 changes into calls of 128, 128 and 44, the last
        // made after the loop.
        if (count == kBatchSize)
        {
            perBatch(userData, batch, count);
            count = 0;
        }
    };
    size_t kept = begin;
    for (size_t q = begin; q < end; ++q)
    {
        // Stores are separate blocks: asking for the ones a few steps ahead hides the memory latency
        // that a walk over many small stores is otherwise made of.
        if (q + TransformInternal::kPrefetchDistance < end)
            TransformInternal::PrefetchStore(*m_Queue[q + TransformInternal::kPrefetchDistance], 0);
        TransformHierarchy& h = *m_Queue[q];
        // The "has changed" system is masked out, so it neither keeps a store queued nor receives
        // anything from a gather of its own.
        uint32_t pending = h.combinedSystemChanged & ~m_HasChangedSystemMask;
        if (pending & systemBit)
        {
            TransformSlot& root = h.Slot(0);
            if (root.deepChildCount == 1)
            {
                // A store holding one transform: its record is all there is to look at.
                if (root.systemChanged & systemBit)
                {
                    root.systemChanged &= ~systemBit;
                    add(h, 0);
                }
            }
            else
            {
                // The thread starting at slot 0 links the slots in use; free slots are on a
                // separate list and are not visited.
                for (int32_t i = 0; i != -1; i = h.nextIndices[i])
                {
                    TransformSlot& slot = h.Slot(i);
                    if ((slot.systemChanged & systemBit) == 0)
                        continue;
                    slot.systemChanged &= ~systemBit;
                    add(h, i);
                }
            }
            pending &= ~systemBit;
            h.combinedSystemChanged = pending;
        }
        // Other systems have yet to read a store with pending bits, so it stays. For the rest, -1
        // lets the next change queue them again.
        if (pending != 0)
            m_Queue[kept++] = &h;
        else
            h.dispatchQueueIndex = -1;
    }
    if (count != 0)
        perBatch(userData, batch, count);
    return kept - begin;
}

void TransformChangeDispatch::GetAndClearChangedAsBatchedJobs_Internal(TransformChangeSystemHandle handle,
                                                                       PerBatchCallback perBatch,
                                                                       void* userData,
                                                                       CombineCallback combine)
{
    if (handle.IsValid() && !m_Queue.empty())
    {
        // Written as one range per job: a store is never split between ranges, and each range only
        // touches its own stores' words for this system's bit. This platform runs jobs on the
        // scheduling thread, so the single range is gathered here.
        const size_t kept = GatherRange(0, m_Queue.size(), 1u << handle.index, perBatch, userData);
        m_Queue.resize_uninitialized(kept);
        // Compaction may have moved the kept stores, and RemoveTransformHierarchy finds a store by
        // this index, so each is renumbered.
        for (size_t q = 0; q < kept; ++q)
            m_Queue[q]->dispatchQueueIndex = int32_t(q);
    }
    // Runs even for an invalid handle or an empty queue, so a caller can rely on it to finish its
    // work.
    if (combine != nullptr)
        combine(userData);
}

namespace
{
struct CollectContext
{
    TransformAccessReadOnly* out;
    size_t capacity;
    std::atomic<size_t> count;
};

// Each batch reserves its own stretch of the output with fetch_add, so batches running at the same
// time would not overlap. With the count at 128, a batch of 44 fills entries 128 to 171 and leaves
// 172.
void CollectBatch(void* userData, const TransformAccessReadOnly* entries, int count)
{
    CollectContext& context = *static_cast<CollectContext*>(userData);
    const size_t at = context.count.fetch_add(size_t(count), std::memory_order_relaxed);
    Assert(at + size_t(count) <= context.capacity);
    for (int k = 0; k < count && at + k < context.capacity; ++k)
        context.out[at + k] = entries[k];
}

void CountBatch(void* userData, const TransformAccessReadOnly*, int count)
{
    static_cast<std::atomic<size_t>*>(userData)->fetch_add(size_t(count), std::memory_order_relaxed);
}
} // namespace

// Sizes the list to an upper bound, gathers into it, then trims it. Stores of capacity 1 and 8
// with this system's bit reserve 9 entries; if three slots changed, the list ends with 3. An
// invalid handle still empties the list.
size_t TransformChangeDispatch::GetAndClearChangedTransforms(TransformChangeSystemHandle handle,
                                                             TransformAccessList& out)
{
    out.clear();
    if (!handle.IsValid())
        return 0;
    const uint32_t bit = 1u << handle.index;
    size_t total = 0;
    for (size_t q = 0; q < m_Queue.size(); ++q)
    {
        if (q + TransformInternal::kPrefetchDistance < m_Queue.size())
            __builtin_prefetch(m_Queue[q + TransformInternal::kPrefetchDistance]);
        const TransformHierarchy* h = m_Queue[q];
        // The capacity bounds the count and is in the header the gather reads anyway.
        if (h->combinedSystemChanged & bit)
            total += size_t(h->capacity);
    }
    // Must precede the gather, because CollectBatch writes through a raw pointer and cannot grow
    // the list.
    out.resize_uninitialized(total);
    CollectContext context{out.data(), total, {0}};
    GetAndClearChangedAsBatchedJobs_Internal(handle, CollectBatch, &context, nullptr);
    out.resize_uninitialized(context.count.load());
    return out.size();
}

// Goes through the whole queue instead of stopping at the first hit, since the system's bits have
// to be cleared in all of its stores.
bool TransformChangeDispatch::CheckAndClearChanged(TransformChangeSystemHandle handle)
{
    std::atomic<size_t> count{0};
    GetAndClearChangedAsBatchedJobs_Internal(handle, CountBatch, &count, nullptr);
    return count.load() != 0;
}
