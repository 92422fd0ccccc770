#pragma once
// Reading and writing one slot's local values. Every setter returns whether anything changed (exact
// comparison) and marks the systems interested in that kind of change on the slot's subtree; bounds
// systems are marked on the slot alone. Sending messages is the Transform's business, not this.
#include <cstdint>

#include "Runtime/Graphics/TransformAccess.h"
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
} // namespace TransformInternal
