/*
 * Allocates stores and maintains the linked threads of slots inside them. A store is one block
 * holding its header, slot records and tree arrays. Its used slots are threaded so that a parent
 * is followed by its whole subtree, while free slots form a second list from firstFree. A subtree
 * is therefore one run of deepChildCount slots, its root included, and moves by cutting out that
 * run and splicing it in elsewhere. Splicing leaves parentIndices and the ancestors' counts alone,
 * so callers must update those too.
 */
#include "Runtime/Graphics/TransformHierarchy.h"

#include <cstddef>
#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Graphics/TransformChangeDispatch.h"
#include "Runtime/Graphics/TransformStorePool.h"
#include "Runtime/Logging/LogAssert.h"

namespace TransformInternal
{
namespace
{
// Needs a power of two for align: 13 aligned to 8 gives 20 with its low three bits cleared, which
// is 16.
size_t AlignUp(size_t value, size_t align)
{
    return (value + align - 1) & ~(align - 1);
}

// Lays the slot records and the tree arrays out after the header in one block; with h null it only
// measures.
size_t LayOut(TransformHierarchy* h, char* base, uint32_t capacity)
{
    size_t offset = sizeof(TransformHierarchy) + sizeof(TransformSlot) * capacity;
    auto take = [&](auto*& pointer, size_t elementSize, size_t align)
    {
        offset = AlignUp(offset, align);
        if (base != nullptr)
            pointer = reinterpret_cast<std::remove_reference_t<decltype(pointer)>>(base + offset);
        // Advances in the measuring pass as well, so both passes arrive at the same offsets and
        // size.
        offset += elementSize * capacity;
    };
    int32_t *parents = nullptr, *next = nullptr, *prev = nullptr;
    Transform** pointers = nullptr;
    // With the pointer array first, the int32_t arrays follow it without padding between them.
    take(pointers, sizeof(Transform*), alignof(Transform*));
    take(parents, sizeof(int32_t), alignof(int32_t));
    take(next, sizeof(int32_t), alignof(int32_t));
    take(prev, sizeof(int32_t), alignof(int32_t));
    if (h != nullptr)
    {
        h->parentIndices = parents;
        h->transformPointers = pointers;
        h->nextIndices = next;
        h->prevIndices = prev;
    }
    return AlignUp(offset, alignof(TransformHierarchy));
}
} // namespace

TransformHierarchy* CreateTransformHierarchy(uint32_t capacity)
{
    Assert(capacity > 0);
    if (capacity == 0)
        capacity = 1;
    const size_t size = LayOut(nullptr, nullptr, capacity);
    char* block = static_cast<char*>(
        IsPooledStoreSize(size) ? AllocatePooledStore(size)
                                : ZELTA_MALLOC_ALIGNED(kMemTransform, size, alignof(TransformHierarchy)));
    std::memset(block, 0, size);
    TransformHierarchy* h = reinterpret_cast<TransformHierarchy*>(block);
    LayOut(h, block, capacity);
    h->capacity = capacity;
    h->firstFree = 0;
    h->dispatchQueueIndex = -1;
    h->combinedSystemChanged = 0;
    // Chains every slot into the free list: for a capacity of 4, next is 1, 2, 3, 4 and prev is
    // -1, 0, 1, 2. The last next names no slot and is replaced by -1 after the loop.
    for (uint32_t i = 0; i < capacity; ++i)
    {
        h->nextIndices[i] = int32_t(i) + 1;
        h->prevIndices[i] = int32_t(i) - 1;
        h->parentIndices[i] = -1;
        h->Slot(i).trs = math::trsX{math::Splat(0.0f), math::QuatIdentity(), math::Float4(1, 1, 1, 0)};
    }
    h->nextIndices[capacity - 1] = -1;
    if (gTransformChangeDispatch != nullptr)
        gTransformChangeDispatch->InitTransformHierarchyTRSChangedMasks(*h);
    return h;
}

void DestroyTransformHierarchy(TransformHierarchy* hierarchy)
{
    if (hierarchy == nullptr)
        return;
    // The queue holds plain pointers, so the store has to leave it before its memory goes.
    if (gTransformChangeDispatch != nullptr)
        gTransformChangeDispatch->RemoveTransformHierarchy(*hierarchy);
    // The size is worked out again from capacity and so matches the one used at creation, which
    // sends the block back to the allocator it came from.
    if (IsPooledStoreSize(LayOut(nullptr, nullptr, hierarchy->capacity)))
        FreePooledStore(hierarchy);
    else
        ZELTA_FREE(kMemTransform, hierarchy);
}

// Cuts the first count slots off the free list as a ready-linked run, or returns -1 and changes
// nothing if there are too few. With 3, 4, 5 free and a count of 2, it returns 3, leaves 3 and 4
// linked, and makes 5 the first free slot.
int32_t AllocateTransformThread(TransformHierarchy& h, int32_t count)
{
    if (count <= 0)
        return -1;
    const int32_t first = h.firstFree;
    int32_t last = first;
    for (int32_t k = 1; k < count && last != -1; ++k)
        last = h.nextIndices[last];
    if (last == -1)
        return -1;
    const int32_t after = h.nextIndices[last];
    h.firstFree = after;
    if (after != -1)
        h.prevIndices[after] = -1;
    h.nextIndices[last] = -1;
    h.prevIndices[first] = -1;
    return first;
}

// The run must already be detached, because its outer links are overwritten without joining its
// neighbours. It goes to the front of the free list and is handed out again first.
void FreeTransformThread(TransformHierarchy& h, int32_t first, int32_t last)
{
    h.prevIndices[first] = -1;
    h.nextIndices[last] = h.firstFree;
    if (h.firstFree != -1)
        h.prevIndices[h.firstFree] = last;
    h.firstFree = first;
    // The end is tested inside the loop because the last slot's next already leads into the older
    // free slots.
    for (int32_t i = first;; i = h.nextIndices[i])
    {
        h.transformPointers[i] = nullptr;
        h.parentIndices[i] = -1;
        TransformSlot& record = h.Slot(i);
        record.deepChildCount = 0;
        record.systemChanged = 0;
        record.systemInterested = 0;
        record.pendingChangeFlags = 0;
        record.messageInterest = 0;
        if (i == last)
            break;
    }
}

// Joins the run's neighbours to each other and closes both its ends: cutting 1 to 2 out of 0, 1,
// 2, 3 leaves 0, 3 and a separate 1, 2.
void DetachTransformThread(TransformHierarchy& h, int32_t first, int32_t last)
{
    const int32_t before = h.prevIndices[first];
    const int32_t after = h.nextIndices[last];
    if (before != -1)
        h.nextIndices[before] = after;
    if (after != -1)
        h.prevIndices[after] = before;
    h.prevIndices[first] = -1;
    h.nextIndices[last] = -1;
}

// Needs an existing slot to follow, so a run cannot be put in front of a store's root.
void InsertTransformThread(TransformHierarchy& h, int32_t after, int32_t first, int32_t last)
{
    const int32_t follower = h.nextIndices[after];
    h.nextIndices[after] = first;
    h.prevIndices[first] = after;
    h.nextIndices[last] = follower;
    if (follower != -1)
        h.prevIndices[follower] = last;
}

// A leaf has a count of 1 and is its own last slot; a count of 3 takes two steps along the thread.
int32_t GetLastSlotOfSubtree(const TransformHierarchy& h, int32_t slot)
{
    int32_t last = slot;
    for (int32_t k = 1; k < h.Slot(slot).deepChildCount; ++k)
        last = h.nextIndices[last];
    return last;
}

// The starting slot is counted too, so when a subtree is attached or cut off, start at its parent,
// with a negative delta for removal.
void UpdateDeepChildCountUpwards(TransformHierarchy& h, int32_t slot, int32_t delta)
{
    for (int32_t i = slot; i != -1; i = h.parentIndices[i])
        h.Slot(i).deepChildCount += delta;
}

// The parent index is not copied, as it names a slot of the source store; the caller has to set
// it.
void CopySlot(const TransformHierarchy& from, int32_t i, TransformHierarchy& to, int32_t j, uint32_t mask,
              bool reset)
{
    to.Slot(j).trs = from.Slot(i).trs;
    to.Slot(j).transformType = from.Slot(i).transformType;
    to.Slot(j).deepChildCount = from.Slot(i).deepChildCount;
    to.transformPointers[j] = from.transformPointers[i];
    SetMessageInterest(to, j, GetMessageInterest(from, i));
    if (reset)
    {
        to.Slot(j).pendingChangeFlags = 0;
        to.Slot(j).systemChanged = mask;
        to.Slot(j).systemInterested = mask;
    }
    else
    {
        // A move keeps changes that were deferred but not yet sent: resizing a store or moving a
        // subtree must not swallow notifications of transforms that had nothing to do with it.
        to.Slot(j).pendingChangeFlags = from.Slot(i).pendingChangeFlags;
        to.Slot(j).systemInterested = from.Slot(i).systemInterested;
        // Pending bits survive and only interested systems gain new ones: changed 2, interested 6
        // and mask 12 give 2 | 4 = 6.
        to.Slot(j).systemChanged = from.Slot(i).systemChanged | (mask & from.Slot(i).systemInterested);
    }
    // A bit missing here would make a gather pass over the store without looking at its slots.
    to.combinedSystemChanged |= to.Slot(j).systemChanged;
}

// Expects a target whose first free slot is 0, as in a new store, because gathers start their walk
// there.
void CopyTransformSubhierarchy(const TransformHierarchy& from, int32_t i, TransformHierarchy& to,
                               uint32_t mask, bool reset)
{
    int32_t first = -1, last = -1;
    const bool copied = AddTransformSubhierarchy(from, i, to, mask, reset, first, last);
    Assert(copied && first == 0);
}

// Walks both threads in step, so the order is kept though slot numbers may differ. The new run is
// not yet joined to the target's tree. On failure the target is unchanged and last is not set.
bool AddTransformSubhierarchy(const TransformHierarchy& from, int32_t i, TransformHierarchy& to,
                              uint32_t mask, bool reset, int32_t& first, int32_t& last)
{
    const int32_t count = from.Slot(i).deepChildCount;
    first = AllocateTransformThread(to, count);
    if (first == -1)
        return false;
    int32_t source = i;
    int32_t target = first;
    for (int32_t k = 0; k < count; ++k)
    {
        CopySlot(from, source, to, target, mask, reset);
        last = target;
        source = from.nextIndices[source];
        target = to.nextIndices[target];
    }
    return true;
}

// Only records the bits; the store still has to be queued before a gather can find them.
void MarkSubtreeChanged(TransformHierarchy& h, int32_t slot, uint32_t mask)
{
    uint32_t combined = 0;
    int32_t i = slot;
    for (int32_t k = h.Slot(slot).deepChildCount; k > 0; --k, i = h.nextIndices[i])
    {
        const uint32_t bits = mask & h.Slot(i).systemInterested;
        h.Slot(i).systemChanged |= bits;
        combined |= bits;
    }
    h.combinedSystemChanged |= combined;
}

void MarkSlotAndAncestorsChanged(TransformHierarchy& h, int32_t slot, uint32_t mask)
{
    for (int32_t i = slot; i != -1; i = h.parentIndices[i])
        MarkSlotChanged(h, i, mask);
}
} // namespace TransformInternal
