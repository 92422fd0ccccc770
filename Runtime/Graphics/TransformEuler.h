#pragma once
// Euler angles of the transform interface: degrees, with math::RotationOrder n = 0..5 applying the
// axis rotations in the order X-Y-Z, X-Z-Y, Y-Z-X, Y-X-Z, Z-X-Y, Z-Y-X (first named first). Order 4
// (Z, then X, then Y) is the script-level default.
#include "Runtime/Graphics/TransformMath.h"

namespace math
{
enum RotationOrder
{
    kOrderXYZ = 0,
    kOrderXZY = 1,
    kOrderYZX = 2,
    kOrderYXZ = 3,
    kOrderZXY = 4,
    kOrderZYX = 5,
    kRotationOrderCount = 6,
    kOrderUnityDefault = kOrderZXY,
};

float4 EulerDegreesToQuaternion(float4 degrees, int order);
// At a gimbal lock (second axis at +-90 degrees) the first axis's angle is 0 and the last axis takes
// the whole remaining rotation.
float4 QuaternionToEulerDegrees(float4 q, int order);
} // namespace math
