#pragma once
// The rules the scripting layer's quaternion functions add on top of the math helpers.
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

namespace QuaternionScripting
{
// Euler angles in radians, always in the default order ZXY.
Quaternionf EulerToQuaternion(const Vector3f& radians);
// t is clamped to 0 .. 1.
Quaternionf Slerp(const Quaternionf& a, const Quaternionf& b, float t);
Quaternionf SlerpUnclamped(const Quaternionf& a, const Quaternionf& b, float t);
// When forward and up give no basis, the rotation from +Z to forward; a zero forward logs
// "Look rotation viewing vector is zero" and gives the identity.
Quaternionf LookRotation(const Vector3f& forward, const Vector3f& up);
} // namespace QuaternionScripting
