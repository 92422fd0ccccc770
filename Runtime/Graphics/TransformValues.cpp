// The Transform's value accessors: each setter changes the slot through the local or world value
// functions and then sends the change message those functions' results call for.
#include "Runtime/Graphics/Transform.h"

#include <cmath>

#include "Runtime/Graphics/TransformEuler.h"
#include "Runtime/Graphics/TransformHierarchy.h"
#include "Runtime/Graphics/TransformLocalValues.h"
#include "Runtime/Graphics/TransformWorldValues.h"

using namespace TransformInternal;

namespace
{
void AddPending(TransformAccess access, int flags)
{
    access.hierarchy->pendingChangeFlags[access.index] |= uint8_t(flags & kPendingChangeMask);
}

math::float4 AxisAngleQuaternion(math::float4 unitAxis, float radians)
{
    const float half = radians * 0.5f;
    math::float4 q = math::Xyz(unitAxis) * math::Splat(std::sin(half));
    q[3] = std::cos(half);
    return q;
}
} // namespace

math::float4 Transform::GetLocalPosition() const
{
    return GetLocalTRS(m_TransformData).t;
}

math::float4 Transform::GetLocalRotation() const
{
    return GetLocalTRS(m_TransformData).q;
}

math::float4 Transform::GetLocalScale() const
{
    return GetLocalTRS(m_TransformData).s;
}

math::float4 Transform::GetLocalEulerAngles(int order) const
{
    return math::QuaternionToEulerDegrees(GetLocalRotation(), order);
}

void Transform::SetLocalPosition(math::float4 p)
{
    if (SetLocalT(m_TransformData, p))
        SendTransformChanged(kChangedPosition);
}

void Transform::SetLocalRotation(math::float4 q)
{
    if (SetLocalR(m_TransformData, q))
        SendTransformChanged(kChangedRotation);
}

void Transform::SetLocalScale(math::float4 s)
{
    if (SetLocalS(m_TransformData, s))
        SendTransformChanged(kChangedPosition | kChangedRotation | kChangedScale);
}

void Transform::SetLocalTRS(math::float4 t, math::float4 q, math::float4 s)
{
    const int changes = TransformInternal::SetLocalTRS(m_TransformData, t, q, s);
    if (changes != 0)
        SendTransformChanged(changes);
}

void Transform::SetLocalEulerAngles(math::float4 degrees, int order)
{
    SetLocalRotation(math::EulerDegreesToQuaternion(degrees, order));
}

void Transform::RotateAroundLocal(math::float4 axis, float radians)
{
    const float lengthSq = math::Dot3(axis, axis);
    if (lengthSq <= 0.00001f)
        return;
    const math::float4 unit = math::Xyz(axis) / math::Splat(std::sqrt(lengthSq));
    SetLocalRotation(math::QuatMul(AxisAngleQuaternion(unit, radians), GetLocalRotation()));
}

void Transform::SetLocalPositionWithoutNotification(math::float4 p)
{
    if (SetLocalT(m_TransformData, p))
        AddPending(m_TransformData, kChangedPosition);
}

void Transform::SetLocalRotationWithoutNotification(math::float4 q)
{
    if (SetLocalR(m_TransformData, q))
        AddPending(m_TransformData, kChangedRotation);
}

void Transform::SetLocalScaleWithoutNotification(math::float4 s)
{
    if (SetLocalS(m_TransformData, s))
        AddPending(m_TransformData, kChangedScale);
}

math::float4 Transform::GetPosition() const
{
    return GetWorldPosition(m_TransformData);
}

math::float4 Transform::GetRotation() const
{
    return GetWorldRotation(m_TransformData);
}

void Transform::GetPositionAndRotation(math::float4& position, math::float4& rotation) const
{
    GetWorldPositionAndRotation(m_TransformData, position, rotation);
}

math::float4 Transform::GetWorldScaleLossy() const
{
    return TransformInternal::GetWorldScaleLossy(m_TransformData);
}

math::affineX Transform::GetWorldScale() const
{
    return TransformInternal::GetWorldScale(m_TransformData);
}

void Transform::GetLocalToWorldMatrix(float* out16) const
{
    math::AffineToMatrix(GetLocalToWorld(m_TransformData), out16);
}

void Transform::GetWorldToLocalMatrix(float* out16) const
{
    math::AffineToMatrix(GetWorldToLocal(m_TransformData), out16);
}

void Transform::GetLocalToWorldMatrixNoScale(float* out16) const
{
    math::AffineToMatrix(GetLocalToWorldNoScale(m_TransformData), out16);
}

void Transform::GetWorldToLocalMatrixNoScale(float* out16) const
{
    math::AffineToMatrix(GetWorldToLocalNoScale(m_TransformData), out16);
}

math::float4 Transform::TransformPoint(math::float4 p) const
{
    return TransformInternal::TransformPoint(m_TransformData, p);
}

math::float4 Transform::InverseTransformPoint(math::float4 p) const
{
    return TransformInternal::InverseTransformPoint(m_TransformData, p);
}

math::float4 Transform::TransformDirection(math::float4 d) const
{
    return TransformInternal::TransformDirection(m_TransformData, d);
}

math::float4 Transform::InverseTransformDirection(math::float4 d) const
{
    return TransformInternal::InverseTransformDirection(m_TransformData, d);
}

math::float4 Transform::TransformVector(math::float4 v) const
{
    return TransformInternal::TransformVector(m_TransformData, v);
}

math::float4 Transform::InverseTransformVector(math::float4 v) const
{
    return TransformInternal::InverseTransformVector(m_TransformData, v);
}

math::float4 Transform::TransformPointWithLocalOffset(math::float4 p, math::float4 localOffset) const
{
    return TransformInternal::TransformPoint(m_TransformData, p + localOffset);
}

void Transform::SetPosition(math::float4 p)
{
    if (SetWorldPosition(m_TransformData, p))
        SendTransformChanged(kChangedPosition);
}

void Transform::SetRotation(math::float4 q)
{
    if (SetWorldRotation(m_TransformData, q))
        SendTransformChanged(kChangedRotation);
}

void Transform::SetPositionAndRotation(math::float4 p, math::float4 q)
{
    if (SetWorldPositionAndRotation(m_TransformData, p, q))
        SendTransformChanged(kChangedPosition | kChangedRotation);
}

void Transform::SetPositionWithLocalOffset(math::float4 p, math::float4 localOffset)
{
    // The local offset, carried to world space by this transform's rotation and scale, is not part of
    // the position that is set.
    const math::float4 worldOffset = TransformVector(localOffset);
    SetPosition(p - worldOffset);
}

void Transform::RotateAround(math::float4 worldAxis, float radians)
{
    const float lengthSq = math::Dot3(worldAxis, worldAxis);
    if (lengthSq <= 0.00001f)
        return;
    const math::float4 unit = math::Xyz(worldAxis) / math::Splat(std::sqrt(lengthSq));
    SetRotation(math::QuatMul(AxisAngleQuaternion(unit, radians), GetRotation()));
}

void Transform::SetPositionWithoutNotification(math::float4 p)
{
    SetWorldPosition(m_TransformData, p);
}

void Transform::SetRotationWithoutNotification(math::float4 q)
{
    SetWorldRotation(m_TransformData, q);
}

void Transform::SetPositionAndRotationWithoutNotification(math::float4 p, math::float4 q)
{
    SetWorldPositionAndRotation(m_TransformData, p, q);
}

int Transform::GetTransformType() const
{
    return TransformInternal::GetTransformType(m_TransformData);
}
