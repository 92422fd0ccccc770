// The Transform's value accessors: each setter changes the slot through the local or world value
// functions and then sends the change message those functions' results call for.
#include "Runtime/Graphics/Transform.h"

#include <cmath>

#include "Runtime/Graphics/TransformHierarchy.h"
#include "Runtime/Graphics/TransformLocalValues.h"
#include "Runtime/Graphics/TransformMathConversion.h"
#include "Runtime/Graphics/TransformWorldValues.h"
#include "Runtime/Math/EulerConversion.h"

using namespace TransformInternal;
using math::ToFloat4;
using math::ToQuaternionf;
using math::ToVector3f;

namespace
{
// Records a change in the slot without sending a message. Flags accumulate with those already
// pending, and bits outside kPendingChangeMask are dropped.
void AddPending(TransformAccess access, int flags)
{
    access.hierarchy->Slot(access.index).pendingChangeFlags |= uint8_t(flags & kPendingChangeMask);
}

// The axis must have unit length, or the result is not a unit quaternion. A quarter turn about z
// has a half angle of 45 degrees and gives about (0, 0, 0.707, 0.707).
math::float4 AxisAngleQuaternion(math::float4 unitAxis, float radians)
{
    const float half = radians * 0.5f;
    math::float4 q = math::Xyz(unitAxis) * math::Splat(std::sin(half));
    q[3] = std::cos(half);
    return q;
}

const float kDegToRad = 0.017453292519943295f;
const float kRadToDeg = 57.29577951308232f;
} // namespace

Vector3f Transform::GetLocalPosition() const
{
    return ToVector3f(GetLocalTRS(m_TransformData).t);
}

Quaternionf Transform::GetLocalRotation() const
{
    return ToQuaternionf(GetLocalTRS(m_TransformData).q);
}

Vector3f Transform::GetLocalScale() const
{
    return ToVector3f(GetLocalTRS(m_TransformData).s);
}

// The conversion works in radians while this interface uses degrees, so the result is scaled on
// the way out, as SetLocalEulerAngles scales its input on the way in.
Vector3f Transform::GetLocalEulerAngles(math::RotationOrder order) const
{
    return QuaternionToEuler(GetLocalRotation(), order) * kRadToDeg;
}

void Transform::SetLocalPosition(const Vector3f& p)
{
    // The quiet setter gets the first try. Any result but kNotQuiet means the call is finished and
    // no message is due; otherwise the ordinary setter runs and reports whether to send one.
    if (SetLocalTQuiet(m_TransformData, ToFloat4(p)) != kNotQuiet)
        return;
    if (SetLocalT(m_TransformData, ToFloat4(p)))
        SendTransformChanged(kChangedPosition);
}

void Transform::SetLocalRotation(const Quaternionf& q)
{
    if (SetLocalR(m_TransformData, ToFloat4(q)))
        SendTransformChanged(kChangedRotation);
}

void Transform::SetLocalScale(const Vector3f& s)
{
    // A scale change is announced with all three flags, so listeners interested only in position
    // or rotation hear of it too.
    if (SetLocalS(m_TransformData, ToFloat4(s)))
        SendTransformChanged(kChangedPosition | kChangedRotation | kChangedScale);
}

void Transform::SetLocalTRS(const Vector3f& t, const Quaternionf& q, const Vector3f& s)
{
    // The result is a set of change flags, so one message covers whatever changed and none is sent
    // for 0. The namespace is spelled out because the member of the same name would hide the
    // function.
    const int changes =
        TransformInternal::SetLocalTRS(m_TransformData, ToFloat4(t), ToFloat4(q), ToFloat4(s));
    if (changes != 0)
        SendTransformChanged(changes);
}

void Transform::SetLocalEulerAngles(const Vector3f& degrees, math::RotationOrder order)
{
    SetLocalRotation(EulerToQuaternion(degrees * kDegToRad, order));
}

void Transform::RotateAroundLocal(const Vector3f& axis, float radians)
{
    const math::float4 a = ToFloat4(axis);
    const float lengthSq = math::Dot3(a, a);
    // Rejects a zero or tiny axis, which could not be normalised without dividing by almost
    // nothing. The comparison is on the squared length, so the square root is taken only for
    // usable axes.
    if (lengthSq <= Vector3f::epsilon)
        return;
    const math::float4 unit = a / math::Splat(std::sqrt(lengthSq));
    // The new turn is the left factor, so under the usual quaternion product it applies after the
    // present local rotation, and the axis is read in the parent's space.
    if (SetLocalR(m_TransformData,
                  math::QuatMul(AxisAngleQuaternion(unit, radians), GetLocalTRS(m_TransformData).q)))
        SendTransformChanged(kChangedRotation);
}

// The three local setters of this kind store the value and leave a pending flag in the slot in
// place of a message, and only when the setter reports a change.
void Transform::SetLocalPositionWithoutNotification(const Vector3f& p)
{
    if (SetLocalT(m_TransformData, ToFloat4(p)))
        AddPending(m_TransformData, kChangedPosition);
}

void Transform::SetLocalRotationWithoutNotification(const Quaternionf& q)
{
    if (SetLocalR(m_TransformData, ToFloat4(q)))
        AddPending(m_TransformData, kChangedRotation);
}

void Transform::SetLocalScaleWithoutNotification(const Vector3f& s)
{
    // Only the scale flag is left pending here, unlike SetLocalScale, which announces all three.
    if (SetLocalS(m_TransformData, ToFloat4(s)))
        AddPending(m_TransformData, kChangedScale);
}

Vector3f Transform::GetPosition() const
{
    return ToVector3f(GetWorldPosition(m_TransformData));
}

Quaternionf Transform::GetRotation() const
{
    return ToQuaternionf(GetWorldRotation(m_TransformData));
}

// Fetches both values in one call instead of going through GetPosition and GetRotation separately.
void Transform::GetPositionAndRotation(Vector3f& position, Quaternionf& rotation) const
{
    math::float4 p, q;
    GetWorldPositionAndRotation(m_TransformData, p, q);
    position = ToVector3f(p);
    rotation = ToQuaternionf(q);
}

Vector3f Transform::GetWorldScaleLossy() const
{
    return ToVector3f(TransformInternal::GetWorldScaleLossy(m_TransformData));
}

// A full matrix, because a rotated child below a non-uniformly scaled parent can be skewed, which
// the three numbers of GetWorldScaleLossy cannot express.
Matrix3x3f Transform::GetWorldScale() const
{
    return math::ToMatrix3x3f(TransformInternal::GetWorldScale(m_TransformData));
}

Matrix4x4f Transform::GetLocalToWorldMatrix() const
{
    return math::ToMatrix4x4f(GetLocalToWorld(m_TransformData));
}

Matrix4x4f Transform::GetWorldToLocalMatrix() const
{
    return math::ToMatrix4x4f(GetWorldToLocal(m_TransformData));
}

Matrix4x4f Transform::GetLocalToWorldMatrixNoScale() const
{
    return math::ToMatrix4x4f(GetLocalToWorldNoScale(m_TransformData));
}

Matrix4x4f Transform::GetWorldToLocalMatrixNoScale() const
{
    return math::ToMatrix4x4f(GetWorldToLocalNoScale(m_TransformData));
}

Vector3f Transform::TransformPoint(const Vector3f& p) const
{
    return ToVector3f(TransformInternal::TransformPoint(m_TransformData, ToFloat4(p)));
}

Vector3f Transform::InverseTransformPoint(const Vector3f& p) const
{
    return ToVector3f(TransformInternal::InverseTransformPoint(m_TransformData, ToFloat4(p)));
}

Vector3f Transform::TransformDirection(const Vector3f& d) const
{
    return ToVector3f(TransformInternal::TransformDirection(m_TransformData, ToFloat4(d)));
}

Vector3f Transform::InverseTransformDirection(const Vector3f& d) const
{
    return ToVector3f(TransformInternal::InverseTransformDirection(m_TransformData, ToFloat4(d)));
}

Vector3f Transform::TransformVector(const Vector3f& v) const
{
    return ToVector3f(TransformInternal::TransformVector(m_TransformData, ToFloat4(v)));
}

Vector3f Transform::InverseTransformVector(const Vector3f& v) const
{
    return ToVector3f(TransformInternal::InverseTransformVector(m_TransformData, ToFloat4(v)));
}

Vector3f Transform::TransformPointWithLocalOffset(const Vector3f& p, const Vector3f& localOffset) const
{
    // The offset is added before the transformation, so it is rotated and scaled together with the
    // point.
    return ToVector3f(
        TransformInternal::TransformPoint(m_TransformData, ToFloat4(p) + ToFloat4(localOffset)));
}

void Transform::SetPosition(const Vector3f& p)
{
    if (SetWorldPosition(m_TransformData, ToFloat4(p)))
        SendTransformChanged(kChangedPosition);
}

void Transform::SetRotation(const Quaternionf& q)
{
    if (SetWorldRotation(m_TransformData, ToFloat4(q)))
        SendTransformChanged(kChangedRotation);
}

// Sets both values together and sends a single message carrying both flags, where separate setters
// could send two.
void Transform::SetPositionAndRotation(const Vector3f& p, const Quaternionf& q)
{
    if (SetWorldPositionAndRotation(m_TransformData, ToFloat4(p), ToFloat4(q)))
        SendTransformChanged(kChangedPosition | kChangedRotation);
}

void Transform::SetPositionWithLocalOffset(const Vector3f& p, const Vector3f& localOffset)
{
    // The local offset, carried to world space by this transform's rotation and scale, is not part of
    // the position that is set.
    const Vector3f worldOffset = TransformVector(localOffset);
    // Places the transform so that the offset point lands on p. With scale 2, no rotation, p at x
    // 10 and an offset of x 1, the world offset is 2 and the position becomes x 8.
    SetPosition(p - worldOffset);
}

// Turns the transform in place about a world-space direction; no position is set. An axis of
// almost no length is ignored, as in RotateAroundLocal.
void Transform::RotateAround(const Vector3f& worldAxis, float radians)
{
    const math::float4 a = ToFloat4(worldAxis);
    const float lengthSq = math::Dot3(a, a);
    if (lengthSq <= Vector3f::epsilon)
        return;
    const math::float4 unit = a / math::Splat(std::sqrt(lengthSq));
    // The turn is multiplied onto the world rotation from the left, which keeps the axis in world
    // space.
    const math::float4 q =
        math::QuatMul(AxisAngleQuaternion(unit, radians), GetWorldRotation(m_TransformData));
    if (SetWorldRotation(m_TransformData, q))
        SendTransformChanged(kChangedRotation);
}

// The world setters of this kind drop the result and send nothing; unlike the local ones, they do
// not call AddPending.
void Transform::SetPositionWithoutNotification(const Vector3f& p)
{
    SetWorldPosition(m_TransformData, ToFloat4(p));
}

void Transform::SetRotationWithoutNotification(const Quaternionf& q)
{
    SetWorldRotation(m_TransformData, ToFloat4(q));
}

void Transform::SetPositionAndRotationWithoutNotification(const Vector3f& p, const Quaternionf& q)
{
    SetWorldPositionAndRotation(m_TransformData, ToFloat4(p), ToFloat4(q));
}

int Transform::GetTransformType() const
{
    return TransformInternal::GetTransformType(m_TransformData);
}
