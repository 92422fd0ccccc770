#include "Runtime/Math/EulerConversion.h"

#include "Runtime/Math/MathUtility.h"

#include <cmath>

namespace
{
// Beyond this half-term the axis applied second is at ±90 degrees, where the first and last axes turn
// about the same line and only their combination is defined.
constexpr float kGimbalLockHalfTerm = 0.499999f;

// The axes of an order, in the order they are applied, and whether (first, second, third) is an even
// permutation of (x, y, z): the signs of the matrix terms follow from it.
struct OrderAxes
{
    int first, second, third;
    bool even;
};

constexpr OrderAxes kOrderAxes[math::kRotationOrderCount] = {
    {0, 1, 2, true},  // XYZ
    {0, 2, 1, false}, // XZY
    {1, 2, 0, true},  // YZX
    {1, 0, 2, false}, // YXZ
    {2, 0, 1, true},  // ZXY
    {2, 1, 0, false}, // ZYX
};

bool IsValidOrder(math::RotationOrder order)
{
    return order >= 0 && order < math::kRotationOrderCount;
}

// The rotation matrix of q in homogeneous form (diagonal as w² ± ...), so a quaternion that is not quite
// unit length gives a uniformly scaled matrix and atan2 of its terms is unaffected.
void HomogeneousRotation(const Quaternionf& q, float m[3][3])
{
    const float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z, ww = q.w * q.w;
    m[0][0] = ww + xx - yy - zz;
    m[1][1] = ww - xx + yy - zz;
    m[2][2] = ww - xx - yy + zz;
    m[0][1] = 2.0f * (q.x * q.y - q.w * q.z);
    m[1][0] = 2.0f * (q.x * q.y + q.w * q.z);
    m[0][2] = 2.0f * (q.x * q.z + q.w * q.y);
    m[2][0] = 2.0f * (q.x * q.z - q.w * q.y);
    m[1][2] = 2.0f * (q.y * q.z - q.w * q.x);
    m[2][1] = 2.0f * (q.y * q.z + q.w * q.x);
}

// The default order written out in quaternion terms, as the transform hierarchy's vectorised conversion
// computes it.
Vector3f QuaternionToEulerZXY(const Quaternionf& q)
{
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    const float s = y * z - x * w;
    Vector3f euler;
    euler.x = -AsinClamped(2.0f * s);
    if (std::fabs(s) < kGimbalLockHalfTerm)
    {
        euler.y = std::atan2(2.0f * (x * z + y * w), w * w - x * x - y * y + z * z);
        euler.z = std::atan2(2.0f * (x * y + z * w), w * w - x * x + y * y - z * z);
    }
    else
    {
        const float a = (x * w - y * z) * (x * y - z * w) + (x * y + z * w) * (y * z + x * w);
        const float b = (x * w - y * z) * (y * z + x * w) - (x * y + z * w) * (x * y - z * w);
        euler.y = std::atan2(a, b);
        euler.z = 0.0f;
    }
    return euler;
}
} // namespace

void EulerToQuaternion(const Vector3f& radians, math::RotationOrder order, Quaternionf& q)
{
    const Quaternionf qx(std::sin(radians.x * 0.5f), 0.0f, 0.0f, std::cos(radians.x * 0.5f));
    const Quaternionf qy(0.0f, std::sin(radians.y * 0.5f), 0.0f, std::cos(radians.y * 0.5f));
    const Quaternionf qz(0.0f, 0.0f, std::sin(radians.z * 0.5f), std::cos(radians.z * 0.5f));
    switch (order)
    {
    case math::kOrderXYZ:
        q = qz * qy * qx;
        break;
    case math::kOrderXZY:
        q = qy * qz * qx;
        break;
    case math::kOrderYZX:
        q = qx * qz * qy;
        break;
    case math::kOrderYXZ:
        q = qz * qx * qy;
        break;
    case math::kOrderZXY:
        q = qy * qx * qz;
        break;
    case math::kOrderZYX:
        q = qx * qy * qz;
        break;
    default:
        break;
    }
}

Quaternionf EulerToQuaternion(const Vector3f& radians, math::RotationOrder order)
{
    Quaternionf q;
    EulerToQuaternion(radians, order, q);
    return q;
}

Vector3f QuaternionToEuler(const Quaternionf& q, math::RotationOrder order)
{
    if (!IsValidOrder(order))
        return Vector3f::zero;
    if (order == math::kOrderZXY)
        return QuaternionToEulerZXY(q);

    // With the rotation written as M = R_third * R_second * R_first, the term M(third, first) is
    // -sin(second) for an even order and +sin(second) for an odd one.
    const OrderAxes& axes = kOrderAxes[order];
    const int i = axes.first, j = axes.second, k = axes.third;
    const float sign = axes.even ? -1.0f : 1.0f;
    float m[3][3];
    HomogeneousRotation(q, m);

    Vector3f euler;
    const float sineTerm = sign * m[k][i];
    euler[j] = AsinClamped(sineTerm);
    if (std::fabs(sineTerm * 0.5f) < kGimbalLockHalfTerm)
    {
        euler[i] = std::atan2(-sign * m[k][j], m[k][k]);
        euler[k] = std::atan2(-sign * m[j][i], m[i][i]);
    }
    else
    {
        euler[i] = 0.0f;
        euler[k] = std::atan2(sign * m[i][j], m[j][j]);
    }
    return euler;
}
