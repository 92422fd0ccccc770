#pragma once
// One tree of transforms in one block: a header, one record a slot with what changing a transform
// touches, and arrays of what only tree changes and walks use. The used slots are threaded in
// depth-first pre-order starting at slot 0, so a subtree is always one contiguous run of the thread;
// the free slots form a second thread starting at firstFree.
#include <cstdint>

#include "Runtime/Graphics/TransformMath.h"

class Transform;

// The per-slot data a setter or a change gather touches, beside the slot's local values in one
// cache line: a change to a transform reads and writes this record and the store's header only.
struct alignas(64) TransformSlot
{
    math::trsX trs;             // local translation, rotation, scale
    uint32_t systemChanged;     // one bit a system: changed since that system collected
    uint32_t systemInterested;  // one bit a system that tracks the slot
    int32_t deepChildCount;     // slots in the subtree, the slot itself included
    uint8_t pendingChangeFlags; // low six change bits recorded but not yet sent
    uint8_t transformType;      // local scale classification
    uint8_t messageInterest;    // its game object handles "OnTransformChanged"
    uint8_t unused;
};
static_assert(sizeof(TransformSlot) == 64, "a slot record is one cache line");

// The header of a store, one cache line; the slot records follow it, then the arrays only tree
// changes and walks use.
struct alignas(64) TransformHierarchy
{
    uint32_t capacity;
    int32_t firstFree;          // -1 when every slot is used
    int32_t dispatchQueueIndex; // -1 when not queued in the change dispatch
    uint32_t combinedSystemChanged;
    uint32_t translationInterestMask;
    uint32_t rotationInterestMask;
    uint32_t scaleInterestMask;
    uint32_t boundsInterestMask;
    int32_t* parentIndices; // -1 for the tree's root
    Transform** transformPointers;
    int32_t* nextIndices; // thread order, -1 at the end
    int32_t* prevIndices; // thread order, -1 at the start

    TransformSlot& Slot(int32_t i) { return reinterpret_cast<TransformSlot*>(this + 1)[i]; }
    const TransformSlot& Slot(int32_t i) const { return reinterpret_cast<const TransformSlot*>(this + 1)[i]; }
};
static_assert(sizeof(TransformHierarchy) == 64, "a store header is one cache line");

namespace TransformInternal
{
// A store of `capacity` (at least 1) slots, every one in the free thread.
TransformHierarchy* CreateTransformHierarchy(uint32_t capacity);
// Removes the store from the change dispatch queue first.
void DestroyTransformHierarchy(TransformHierarchy* hierarchy);

// Cuts the first `count` slots off the free thread; they stay linked in free-thread order and
// become a run ending in -1. Returns the first slot (-1 when the store has too few free slots).
int32_t AllocateTransformThread(TransformHierarchy& h, int32_t count);
// Pushes the run first..last in front of the free thread.
void FreeTransformThread(TransformHierarchy& h, int32_t first, int32_t last);
// Unlinks the run first..last from the thread it is in.
void DetachTransformThread(TransformHierarchy& h, int32_t first, int32_t last);
// Links the run first..last into the used thread after slot `after`.
void InsertTransformThread(TransformHierarchy& h, int32_t after, int32_t first, int32_t last);
// The last slot of the subtree at `slot`, walking the thread.
int32_t GetLastSlotOfSubtree(const TransformHierarchy& h, int32_t slot);
void UpdateDeepChildCountUpwards(TransformHierarchy& h, int32_t slot, int32_t delta);

inline bool GetMessageInterest(const TransformHierarchy& h, int32_t slot)
{
    return h.Slot(slot).messageInterest != 0;
}
inline void SetMessageInterest(TransformHierarchy& h, int32_t slot, bool on)
{
    h.Slot(slot).messageInterest = on ? 1 : 0;
}

// Copies one slot's data (not its parent index, which UpdateTransformAccessors recomputes). A move
// keeps the system bits and the deferred change flags and marks the slot changed for the systems of
// `mask` that track it; a reset copy gives the slot `mask` as both its changed and interested bits and
// no deferred flags.
void CopySlot(const TransformHierarchy& from, int32_t i, TransformHierarchy& to, int32_t j, uint32_t mask,
              bool reset);
// Copies the subtree at slot i of `from` into the fresh store `to`, at slots 0..n-1.
void CopyTransformSubhierarchy(const TransformHierarchy& from, int32_t i, TransformHierarchy& to,
                               uint32_t mask, bool reset);
// Copies the subtree at slot i of `from` into the first free slots of `to` in thread order and cuts
// them off the free thread; the caller links the run in. Returns false when `to` is too small.
bool AddTransformSubhierarchy(const TransformHierarchy& from, int32_t i, TransformHierarchy& to,
                              uint32_t mask, bool reset, int32_t& first, int32_t& last);

// How many stores ahead a walk over many stores asks for their header and slot record.
const size_t kPrefetchDistance = 8;
inline void PrefetchStore(const TransformHierarchy& h, int32_t slot)
{
    __builtin_prefetch(&h, 1);
    __builtin_prefetch(&h.Slot(slot), 1);
}

// Marking: systemChanged |= mask for the systems that track the slot.
void MarkSubtreeChanged(TransformHierarchy& h, int32_t slot, uint32_t mask);
void MarkSlotAndAncestorsChanged(TransformHierarchy& h, int32_t slot, uint32_t mask);
inline void MarkSlotChanged(TransformHierarchy& h, int32_t slot, uint32_t mask)
{
    TransformSlot& record = h.Slot(slot);
    const uint32_t bits = mask & record.systemInterested;
    record.systemChanged |= bits;
    h.combinedSystemChanged |= bits;
}
} // namespace TransformInternal
