#pragma once
// Between the engine's math types, which the transform's interface speaks, and the four-float lanes
// the hierarchy computes in. Positions and scales carry 0 in their fourth lane.
#include "Runtime/Graphics/TransformMath.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

namespace math
{
inline float4 ToFloat4(const Vector3f& v)
{
    return float4{v.x, v.y, v.z, 0.0f};
}

inline float4 ToFloat4(const Quaternionf& q)
{
    return float4{q.x, q.y, q.z, q.w};
}

inline Vector3f ToVector3f(float4 v)
{
    return Vector3f(v[0], v[1], v[2]);
}

inline Quaternionf ToQuaternionf(float4 q)
{
    return Quaternionf(q[0], q[1], q[2], q[3]);
}

inline Matrix4x4f ToMatrix4x4f(const affineX& a)
{
    float data[16];
    AffineToMatrix(a, data);
    return Matrix4x4f(data);
}

// The rotation-scale part; the translation is dropped.
inline Matrix3x3f ToMatrix3x3f(const affineX& a)
{
    Matrix3x3f m;
    const float4* columns[3] = {&a.c0, &a.c1, &a.c2};
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            m.Get(r, c) = (*columns[c])[r];
    return m;
}

inline affineX ToAffine(const Matrix3x3f& m)
{
    affineX a = AffineIdentity();
    float4* columns[3] = {&a.c0, &a.c1, &a.c2};
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            (*columns[c])[r] = m.Get(r, c);
    return a;
}
} // namespace math
