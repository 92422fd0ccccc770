#pragma once
// Reading and writing one slot's local values. Every setter returns whether anything changed (exact
// comparison) and marks the systems interested in that kind of change on the slot's subtree; bounds
// systems are marked on the slot alone. Sending messages is the Transform's business, not this.
#include <cstdint>

#include "Runtime/Graphics/TransformAccess.h"
#include "Runtime/Graphics/TransformChangeDispatch.h"
#include "Runtime/Graphics/TransformHierarchy.h"
#include "Runtime/Graphics/TransformMath.h"
#include "Runtime/Math/TransformType.h"

namespace TransformInternal
{
// The local classification of a scale, with tolerance 0.0001.
int32_t CalculateTransformType(math::float4 scale);
// The local types combined up the parent chain: scales accumulate, oddness toggles.
int32_t GetTransformType(TransformAccessReadOnly access);

const math::trsX& GetLocalTRS(TransformAccessReadOnly access);

bool SetLocalT(TransformAccess access, math::float4 t);
bool SetLocalR(TransformAccess access, math::float4 q); // normalises q
bool SetLocalTR(TransformAccess access, math::float4 t, math::float4 q);
bool SetLocalS(TransformAccess access, math::float4 s);
// Returns the change bits it caused: 0, 0x3 or 0xB.
int SetLocalTRS(TransformAccess access, math::float4 t, math::float4 q, math::float4 s);
// Initial values of a fresh slot; marks nothing.
void InitLocalTRS(TransformAccess access, math::float4 t, math::float4 q, math::float4 s);

// Marks translation, rotation and scale interest on the subtree and bounds on the slot.
void MarkTRSChanged(TransformAccess access, bool rotation, bool scale);

enum QuietSetResult
{
    kNotQuiet,       // the slot needs the general path: nothing was done
    kQuietUnchanged, // the value was already there
    kQuietChanged,   // written, marked and queued, and nobody is to be told
};

// The common case of a position setter, done inline: a leaf slot whose game object does not handle
// "OnTransformChanged" and that has no change deferred. Then setting the value, marking the systems
// and queueing the store is all the general path would do, and it touches only the store's header
// and the slot's record.
inline QuietSetResult SetLocalTQuiet(TransformAccess access, math::float4 t)
{
    TransformHierarchy& h = *access.hierarchy;
    TransformSlot& slot = h.Slot(access.index);
    if (slot.deepChildCount != 1 || slot.messageInterest != 0 || slot.pendingChangeFlags != 0)
        return kNotQuiet;
    t = math::Xyz(t);
    if (math::Equal(slot.trs.t, t))
        return kQuietUnchanged;
    slot.trs.t = t;
    const uint32_t bits = (h.translationInterestMask | h.boundsInterestMask) & slot.systemInterested;
    slot.systemChanged |= bits;
    h.combinedSystemChanged |= bits;
    if (h.dispatchQueueIndex == -1 && gTransformChangeDispatch != nullptr &&
        (h.combinedSystemChanged & ~gTransformChangeDispatch->GetHasChangedSystemMask()) != 0)
        gTransformChangeDispatch->QueueTransformChangeIfHasChanged(h);
    return kQuietChanged;
}
} // namespace TransformInternal
