/*
 * Provides a plain pair of floats with componentwise arithmetic, plus the length, interpolation
 * and comparison helpers built on it. The helpers build on one another: Dot gives SqrMagnitude,
 * whose root gives Magnitude, which both normalizing functions divide by.
 */
#pragma once
// Two-component float vector; serialized as "x", "y".
#include "Runtime/Math/MathUtility.h"

#include <cmath>

class Vector2f
{
public:
    float x, y;

    constexpr Vector2f() : x(0.0f), y(0.0f) {}
    constexpr Vector2f(float inX, float inY) : x(inX), y(inY) {}

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
    }

    // i must be 0 or 1 and is not checked. The index counts from x, so y has to stay directly
    // behind it.
    float& operator[](int i) { return (&x)[i]; }
    const float& operator[](int i) const { return (&x)[i]; }

    // Exact comparison, so a rounding difference makes vectors unequal; CompareApproximately takes
    // a tolerance.
    constexpr bool operator==(const Vector2f& v) const { return x == v.x && y == v.y; }
    constexpr bool operator!=(const Vector2f& v) const { return !(*this == v); }

    Vector2f& operator+=(const Vector2f& v)
    {
        x += v.x;
        y += v.y;
        return *this;
    }
    Vector2f& operator-=(const Vector2f& v)
    {
        x -= v.x;
        y -= v.y;
        return *this;
    }
    Vector2f& operator*=(float s)
    {
        x *= s;
        y *= s;
        return *this;
    }
    Vector2f& operator/=(float s)
    {
        x /= s;
        y /= s;
        return *this;
    }

    constexpr Vector2f operator-() const { return Vector2f(-x, -y); }

    // Only declared here, because the class is still incomplete at this point; the constexpr
    // definitions follow it.
    static const Vector2f zero;
    static const Vector2f one;
};

inline constexpr Vector2f Vector2f::zero(0.0f, 0.0f);
inline constexpr Vector2f Vector2f::one(1.0f, 1.0f);

inline constexpr Vector2f operator+(const Vector2f& a, const Vector2f& b)
{
    return Vector2f(a.x + b.x, a.y + b.y);
}
inline constexpr Vector2f operator-(const Vector2f& a, const Vector2f& b)
{
    return Vector2f(a.x - b.x, a.y - b.y);
}
inline constexpr Vector2f operator*(const Vector2f& v, float s)
{
    return Vector2f(v.x * s, v.y * s);
}
inline constexpr Vector2f operator*(float s, const Vector2f& v)
{
    return Vector2f(v.x * s, v.y * s);
}
inline constexpr Vector2f operator/(const Vector2f& v, float s)
{
    return Vector2f(v.x / s, v.y / s);
}

inline constexpr Vector2f Scale(const Vector2f& a, const Vector2f& b)
{
    return Vector2f(a.x * b.x, a.y * b.y);
}
inline constexpr float Dot(const Vector2f& a, const Vector2f& b)
{
    return a.x * b.x + a.y * b.y;
}
inline constexpr float SqrMagnitude(const Vector2f& v)
{
    return Dot(v, v);
}
inline float Magnitude(const Vector2f& v)
{
    return std::sqrt(SqrMagnitude(v));
}
// Needs a nonzero length: a zero vector divides 0 by 0 and gives NaN components. NormalizeSafe
// covers that case.
inline Vector2f Normalize(const Vector2f& v)
{
    return v / Magnitude(v);
}
inline Vector2f NormalizeSafe(const Vector2f& v, const Vector2f& fallback = Vector2f::zero)
{
    const float length = Magnitude(v);
    // A NaN length also fails this test and gives the fallback.
    return length > 0.00001f ? v / length : fallback;
}
// t is not clamped: from (0, 0) to (3, 0), t = 2 extrapolates to (6, 0).
inline constexpr Vector2f Lerp(const Vector2f& from, const Vector2f& to, float t)
{
    return from + (to - from) * t;
}
// Works per component, so the result may equal neither input: (1, 5) and (3, 2) give (1, 2).
inline constexpr Vector2f min(const Vector2f& a, const Vector2f& b)
{
    return Vector2f(FloatMin(a.x, b.x), FloatMin(a.y, b.y));
}
inline constexpr Vector2f max(const Vector2f& a, const Vector2f& b)
{
    return Vector2f(FloatMax(a.x, b.x), FloatMax(a.y, b.y));
}
inline bool CompareApproximately(const Vector2f& a, const Vector2f& b, float epsilon = 0.00001f)
{
    // Comparing squares avoids the root; epsilon is the largest accepted distance between the two
    // points.
    return SqrMagnitude(a - b) <= epsilon * epsilon;
}
