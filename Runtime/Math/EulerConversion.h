#pragma once
// Euler angles (radians) to and from quaternions for the six rotation orders.
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/RotationOrder.h"
#include "Runtime/Math/Vector3.h"

// An order outside the six leaves q untouched.
void EulerToQuaternion(const Vector3f& radians, math::RotationOrder order, Quaternionf& q);
Quaternionf EulerToQuaternion(const Vector3f& radians, math::RotationOrder order = math::kOrderZeltaDefault);

// The axis applied second gets an angle in [-pi/2, pi/2], the others in [-pi, pi]. At gimbal lock the
// axis applied first gets 0 and the axis applied last takes the remaining rotation. An order outside the
// six gives zero angles.
Vector3f QuaternionToEuler(const Quaternionf& q, math::RotationOrder order = math::kOrderZeltaDefault);
