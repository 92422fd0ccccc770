#pragma once
// Four-float lane arithmetic for the transform hierarchy: translation, rotation and scale are kept
// as one lane each, so composing a slot with its parent is a handful of lane operations. The
// results agree with the scalar quaternion and matrix conventions of the math library to float
// precision; the fourth lane of positions and scales is kept at zero.
#include <cmath>

namespace math
{
typedef float float4 __attribute__((vector_size(16), aligned(16)));

inline float4 Float4(float x, float y, float z, float w)
{
    return float4{x, y, z, w};
}

template <int A, int B, int C, int D>
inline float4 Swizzle(float4 v)
{
    return __builtin_shufflevector(v, v, A, B, C, D);
}

inline float4 Splat(float v)
{
    return float4{v, v, v, v};
}

inline float Dot3(float4 a, float4 b)
{
    const float4 m = a * b;
    return m[0] + m[1] + m[2];
}

inline float Dot4(float4 a, float4 b)
{
    const float4 m = a * b;
    return (m[0] + m[1]) + (m[2] + m[3]);
}

inline float4 Cross3(float4 a, float4 b)
{
    return Swizzle<1, 2, 0, 3>(a) * Swizzle<2, 0, 1, 3>(b) - Swizzle<2, 0, 1, 3>(a) * Swizzle<1, 2, 0, 3>(b);
}

inline float4 Xyz(float4 v)
{
    return float4{v[0], v[1], v[2], 0.0f};
}

inline bool Equal(float4 a, float4 b)
{
    return a[0] == b[0] && a[1] == b[1] && a[2] == b[2] && a[3] == b[3];
}

inline float4 QuatIdentity()
{
    return float4{0.0f, 0.0f, 0.0f, 1.0f};
}

inline float4 QuatConj(float4 q)
{
    return q * float4{-1.0f, -1.0f, -1.0f, 1.0f};
}

// a * b rotates by b first, then by a.
inline float4 QuatMul(float4 a, float4 b)
{
    float4 r = Splat(a[3]) * b + Splat(b[3]) * a + Cross3(a, b);
    r[3] = a[3] * b[3] - Dot3(a, b);
    return r;
}

inline float4 QuatRotate(float4 q, float4 v)
{
    const float4 t = Cross3(q, v) * Splat(2.0f);
    return Xyz(v + Splat(q[3]) * t + Cross3(q, t));
}

// The setters' normalisation: a zero quaternion becomes the identity.
inline float4 QuatNormalizeForSetter(float4 q)
{
    const float lengthSq = Dot4(q, q);
    if (!(lengthSq > 1e-30f))
        return QuatIdentity();
    return q / Splat(std::sqrt(lengthSq));
}

// A scale component whose magnitude is below 1e-9 divides by 1, so a flattened parent never hands
// its children an infinity or a NaN.
inline float4 SafeReciprocalScale(float4 s)
{
    float4 r;
    for (int i = 0; i < 3; ++i)
        r[i] = std::fabs(s[i]) < 1e-9f ? 1.0f : 1.0f / s[i];
    r[3] = 0.0f;
    return r;
}

// The local values of one slot.
struct trsX
{
    float4 t;
    float4 q;
    float4 s;
};

// An affine transform: the three columns of the rotation-scale part and the translation.
struct affineX
{
    float4 c0;
    float4 c1;
    float4 c2;
    float4 t;
};

inline affineX AffineIdentity()
{
    return affineX{float4{1, 0, 0, 0}, float4{0, 1, 0, 0}, float4{0, 0, 1, 0}, float4{0, 0, 0, 0}};
}

// The columns of the rotation matrix of a unit quaternion.
inline void QuatToColumns(float4 q, float4& c0, float4& c1, float4& c2)
{
    const float x = q[0], y = q[1], z = q[2], w = q[3];
    c0 = float4{1.0f - 2.0f * (y * y + z * z), 2.0f * (x * y + w * z), 2.0f * (x * z - w * y), 0.0f};
    c1 = float4{2.0f * (x * y - w * z), 1.0f - 2.0f * (x * x + z * z), 2.0f * (y * z + w * x), 0.0f};
    c2 = float4{2.0f * (x * z + w * y), 2.0f * (y * z - w * x), 1.0f - 2.0f * (x * x + y * y), 0.0f};
}

inline affineX AffineFromTRS(const trsX& x)
{
    affineX m;
    QuatToColumns(x.q, m.c0, m.c1, m.c2);
    m.c0 *= Splat(x.s[0]);
    m.c1 *= Splat(x.s[1]);
    m.c2 *= Splat(x.s[2]);
    m.t = Xyz(x.t);
    return m;
}

inline affineX AffineFromTR(float4 t, float4 q)
{
    affineX m;
    QuatToColumns(q, m.c0, m.c1, m.c2);
    m.t = Xyz(t);
    return m;
}

// The inverse of T(t) R(q) S(s), with the small-scale guard.
inline affineX AffineInverseFromTRS(const trsX& x)
{
    affineX m;
    QuatToColumns(QuatConj(x.q), m.c0, m.c1, m.c2);
    const float4 inv = SafeReciprocalScale(x.s);
    m.c0 *= inv;
    m.c1 *= inv;
    m.c2 *= inv;
    m.t = -(m.c0 * Splat(x.t[0]) + m.c1 * Splat(x.t[1]) + m.c2 * Splat(x.t[2]));
    return m;
}

inline float4 MulVector(const affineX& a, float4 v)
{
    return a.c0 * Splat(v[0]) + a.c1 * Splat(v[1]) + a.c2 * Splat(v[2]);
}

inline float4 MulPoint(const affineX& a, float4 p)
{
    return MulVector(a, p) + a.t;
}

inline affineX Mul(const affineX& a, const affineX& b)
{
    return affineX{MulVector(a, b.c0), MulVector(a, b.c1), MulVector(a, b.c2), MulPoint(a, b.t)};
}

// Column-major 4x4 with bottom row (0, 0, 0, 1).
inline void AffineToMatrix(const affineX& a, float* out16)
{
    const float4* columns[4] = {&a.c0, &a.c1, &a.c2, &a.t};
    for (int c = 0; c < 4; ++c)
    {
        for (int r = 0; r < 3; ++r)
            out16[c * 4 + r] = (*columns[c])[r];
        out16[c * 4 + 3] = c == 3 ? 1.0f : 0.0f;
    }
}
} // namespace math
