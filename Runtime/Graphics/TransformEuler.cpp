#include "Runtime/Graphics/TransformEuler.h"

#include <algorithm>
#include <cmath>

namespace math
{
namespace
{
const float kDegToRad = 0.017453292519943295f;
const float kRadToDeg = 57.29577951308232f;

// The axes of each order, applied first, second and third.
const int kAxes[kRotationOrderCount][3] = {{0, 1, 2}, {0, 2, 1}, {1, 2, 0}, {1, 0, 2}, {2, 0, 1}, {2, 1, 0}};

// X-Y-Z, Y-Z-X and Z-X-Y are the cyclic orders; the others flip the signs of the extraction.
float OrderSign(int order)
{
    return (order == kOrderXYZ || order == kOrderYZX || order == kOrderZXY) ? 1.0f : -1.0f;
}
} // namespace

float4 EulerDegreesToQuaternion(float4 degrees, int order)
{
    if (order < 0 || order >= kRotationOrderCount)
        return QuatIdentity();
    float4 axisQ[3];
    for (int axis = 0; axis < 3; ++axis)
    {
        const float half = degrees[axis] * kDegToRad * 0.5f;
        float4 q = float4{0.0f, 0.0f, 0.0f, std::cos(half)};
        q[axis] = std::sin(half);
        axisQ[axis] = q;
    }
    const int* a = kAxes[order];
    // The rotation applied first is the rightmost factor.
    return QuatMul(axisQ[a[2]], QuatMul(axisQ[a[1]], axisQ[a[0]]));
}

float4 QuaternionToEulerDegrees(float4 q, int order)
{
    if (order < 0 || order >= kRotationOrderCount)
        return Splat(0.0f);
    float4 c[3];
    QuatToColumns(q, c[0], c[1], c[2]);
    auto m = [&](int row, int column) { return c[column][row]; };
    const int a = kAxes[order][0], b = kAxes[order][1], cAxis = kAxes[order][2];
    const float sign = OrderSign(order);
    const float term = -sign * m(cAxis, a); // the sine of the second angle
    float4 euler = Splat(0.0f);
    euler[b] = std::asin(std::clamp(term, -1.0f, 1.0f));
    // The half-term test of the scalar conversion: |term| / 2 >= 0.499999.
    if (std::fabs(term) < 0.999998f)
    {
        euler[a] = std::atan2(sign * m(cAxis, b), m(cAxis, cAxis));
        euler[cAxis] = std::atan2(sign * m(b, a), m(a, a));
    }
    else
    {
        euler[a] = 0.0f;
        euler[cAxis] = std::atan2(-sign * m(a, b), m(b, b));
    }
    return euler * Splat(kRadToDeg);
}
} // namespace math
