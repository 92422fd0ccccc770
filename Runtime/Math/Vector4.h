/*
 * Provides four floats with componentwise arithmetic and the same family of length, interpolation
 * and comparison helpers as the smaller vectors. All four components are treated alike, so w
 * counts in dot products and lengths and is not a homogeneous divisor. Vector3.h is needed for the
 * constructor that extends a Vector3f and for the shared epsilon.
 */
#pragma once
// Four-component float vector; serialized as "x", "y", "z", "w".
#include "Runtime/Math/MathUtility.h"
#include "Runtime/Math/Vector3.h"

#include <cmath>

class Vector4f
{
public:
    float x, y, z, w;

    constexpr Vector4f() : x(0.0f), y(0.0f), z(0.0f), w(0.0f) {}
    constexpr Vector4f(float inX, float inY, float inZ, float inW) : x(inX), y(inY), z(inZ), w(inW) {}
    constexpr Vector4f(const Vector3f& v, float inW) : x(v.x), y(v.y), z(v.z), w(inW) {}

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
        transfer.Transfer(w, "w");
    }

    // Gives access to the components as four consecutive floats, so x, y, z and w must keep this
    // order with nothing between them.
    float* GetPtr() { return &x; }
    const float* GetPtr() const { return &x; }
    // i must be 0 to 3; it is not checked.
    float& operator[](int i) { return (&x)[i]; }
    const float& operator[](int i) const { return (&x)[i]; }

    // Exact comparison: 0 equals -0, while a vector holding NaN is unequal even to itself.
    constexpr bool operator==(const Vector4f& v) const
    {
        return x == v.x && y == v.y && z == v.z && w == v.w;
    }
    constexpr bool operator!=(const Vector4f& v) const { return !(*this == v); }

    Vector4f& operator+=(const Vector4f& v)
    {
        x += v.x;
        y += v.y;
        z += v.z;
        w += v.w;
        return *this;
    }
    Vector4f& operator-=(const Vector4f& v)
    {
        x -= v.x;
        y -= v.y;
        z -= v.z;
        w -= v.w;
        return *this;
    }
    Vector4f& operator*=(float s)
    {
        x *= s;
        y *= s;
        z *= s;
        w *= s;
        return *this;
    }

    constexpr Vector4f operator-() const { return Vector4f(-x, -y, -z, -w); }

    // Declared inside the class and defined after it, since a constexpr object needs the complete
    // type.
    static const Vector4f zero;
    static const Vector4f one;
};

inline constexpr Vector4f Vector4f::zero(0.0f, 0.0f, 0.0f, 0.0f);
inline constexpr Vector4f Vector4f::one(1.0f, 1.0f, 1.0f, 1.0f);

inline constexpr Vector4f operator+(const Vector4f& a, const Vector4f& b)
{
    return Vector4f(a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w);
}
inline constexpr Vector4f operator-(const Vector4f& a, const Vector4f& b)
{
    return Vector4f(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w);
}
inline constexpr Vector4f operator*(const Vector4f& v, float s)
{
    return Vector4f(v.x * s, v.y * s, v.z * s, v.w * s);
}
inline constexpr Vector4f operator*(float s, const Vector4f& v)
{
    return v * s;
}
// s is not tested; by IEEE rules a zero s gives infinities, or NaN where the component is zero
// too.
inline constexpr Vector4f operator/(const Vector4f& v, float s)
{
    return Vector4f(v.x / s, v.y / s, v.z / s, v.w / s);
}

inline constexpr float Dot(const Vector4f& a, const Vector4f& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}
inline constexpr float SqrMagnitude(const Vector4f& v)
{
    return Dot(v, v);
}
inline float Magnitude(const Vector4f& v)
{
    return std::sqrt(SqrMagnitude(v));
}
// The length must not be zero, or the components become NaN; use NormalizeSafe when that can
// happen.
inline Vector4f Normalize(const Vector4f& v)
{
    return v / Magnitude(v);
}
// The length includes w, so (0, 0, 0, 2) is not treated as zero and gives (0, 0, 0, 1). Lengths of
// at most Vector3f::epsilon give the fallback.
inline Vector4f NormalizeSafe(const Vector4f& v, const Vector4f& fallback = Vector4f::zero)
{
    const float length = Magnitude(v);
    return length > Vector3f::epsilon ? v / length : fallback;
}
// t is used as given, so values outside 0 to 1 extrapolate beyond the end points.
inline constexpr Vector4f Lerp(const Vector4f& from, const Vector4f& to, float t)
{
    return from + (to - from) * t;
}
// Chooses per component, so the result can mix a and b; together with max it gives the corners of
// a box around both.
inline constexpr Vector4f min(const Vector4f& a, const Vector4f& b)
{
    return Vector4f(FloatMin(a.x, b.x), FloatMin(a.y, b.y), FloatMin(a.z, b.z), FloatMin(a.w, b.w));
}
inline constexpr Vector4f max(const Vector4f& a, const Vector4f& b)
{
    return Vector4f(FloatMax(a.x, b.x), FloatMax(a.y, b.y), FloatMax(a.z, b.z), FloatMax(a.w, b.w));
}
inline bool CompareApproximately(const Vector4f& a, const Vector4f& b, float epsilon = Vector3f::epsilon)
{
    // Both sides are squared, which saves the root and makes the sign of epsilon irrelevant.
    return SqrMagnitude(a - b) <= epsilon * epsilon;
}
