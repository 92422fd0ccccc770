#pragma once
// World-space values of a slot, computed by walking the parent indices of its store, and the world
// setters that convert into the parent's space. Read-only queries may run in jobs while the main
// thread leaves the store alone.
#include "Runtime/Graphics/TransformAccess.h"
#include "Runtime/Graphics/TransformMath.h"

namespace TransformInternal
{
math::float4 GetWorldPosition(TransformAccessReadOnly access);
math::float4 GetWorldRotation(TransformAccessReadOnly access);
void GetWorldPositionAndRotation(TransformAccessReadOnly access, math::float4& position,
                                 math::float4& rotation);
// The product of R(q)S(s) from the root down (translation zero).
math::affineX GetWorldRotationAndScale(TransformAccessReadOnly access);
// inverse(world rotation) x world rotation-scale; its diagonal is the lossy world scale.
math::affineX GetWorldScale(TransformAccessReadOnly access);
math::float4 GetWorldScaleLossy(TransformAccessReadOnly access);

math::affineX GetLocalToWorld(TransformAccessReadOnly access);
// Scale components below 1e-9 in magnitude invert as 1, so the result is always finite.
math::affineX GetWorldToLocal(TransformAccessReadOnly access);
math::affineX GetLocalToWorldNoScale(TransformAccessReadOnly access);
math::affineX GetWorldToLocalNoScale(TransformAccessReadOnly access);

math::float4 TransformPoint(TransformAccessReadOnly access, math::float4 p);
math::float4 InverseTransformPoint(TransformAccessReadOnly access, math::float4 p);
math::float4 TransformDirection(TransformAccessReadOnly access, math::float4 d);
math::float4 InverseTransformDirection(TransformAccessReadOnly access, math::float4 d);
math::float4 TransformVector(TransformAccessReadOnly access, math::float4 v);
math::float4 InverseTransformVector(TransformAccessReadOnly access, math::float4 v);

// The world setters return whether the local values changed.
bool SetWorldPosition(TransformAccess access, math::float4 p);
bool SetWorldRotation(TransformAccess access, math::float4 q);
bool SetWorldPositionAndRotation(TransformAccess access, math::float4 p, math::float4 q);
// Sets the local translation and rotation from world values, and the local scale from the diagonal of
// what is left of the world scale matrix (GetWorldScale) after the parent and the new local rotation
// are taken out (shear is lost). Returns
// the change bits it caused (0x1, 0x3, 0xB or 0).
int SetGlobalMatrixLossy(TransformAccess access, math::float4 position, math::float4 rotation,
                         const math::affineX& worldScale);

// World matrices of every used slot of a store, top-down along the thread; `out` is indexed by slot
// and holds `capacity` entries.
void ComputeAllLocalToWorld(const struct TransformHierarchy& h, math::affineX* out);
} // namespace TransformInternal
