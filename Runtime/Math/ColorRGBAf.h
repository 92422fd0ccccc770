/*
 * Does colour arithmetic in floating point without limiting the range: sums, differences and
 * products may leave 0 .. 1 until Clamp01 is applied. Alpha is treated like the other channels
 * throughout, so scaling or blending a colour changes its transparency too.
 */
#pragma once
// Colour of four floats; serialized as "r", "g", "b", "a".
#include "Runtime/Math/MathUtility.h"

class ColorRGBAf
{
public:
    // The declaration order matters: GetPtr and operator[] count on from r, so index 0 is r and
    // index 3 is a.
    float r, g, b, a;

    // Default colours are fully transparent black, whereas the constructor below makes a colour
    // opaque when alpha is left out.
    constexpr ColorRGBAf() : r(0.0f), g(0.0f), b(0.0f), a(0.0f) {}
    constexpr ColorRGBAf(float inR, float inG, float inB, float inA = 1.0f) : r(inR), g(inG), b(inB), a(inA)
    {
    }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(r, "r");
        transfer.Transfer(g, "g");
        transfer.Transfer(b, "b");
        transfer.Transfer(a, "a");
    }

    float* GetPtr() { return &r; }
    const float* GetPtr() const { return &r; }
    // The index is not checked and must be 0 to 3.
    float& operator[](int i) { return (&r)[i]; }
    const float& operator[](int i) const { return (&r)[i]; }

    // Exact comparison; results of arithmetic are better compared with CompareApproximately, which
    // allows for rounding.
    constexpr bool operator==(const ColorRGBAf& c) const
    {
        return r == c.r && g == c.g && b == c.b && a == c.a;
    }
    constexpr bool operator!=(const ColorRGBAf& c) const { return !(*this == c); }

    ColorRGBAf& operator+=(const ColorRGBAf& c)
    {
        r += c.r;
        g += c.g;
        b += c.b;
        a += c.a;
        return *this;
    }
    ColorRGBAf& operator*=(float s)
    {
        r *= s;
        g *= s;
        b *= s;
        a *= s;
        return *this;
    }
};

inline constexpr ColorRGBAf operator+(const ColorRGBAf& x, const ColorRGBAf& y)
{
    return ColorRGBAf(x.r + y.r, x.g + y.g, x.b + y.b, x.a + y.a);
}
inline constexpr ColorRGBAf operator-(const ColorRGBAf& x, const ColorRGBAf& y)
{
    return ColorRGBAf(x.r - y.r, x.g - y.g, x.b - y.b, x.a - y.a);
}
// Component-wise product (modulation).
inline constexpr ColorRGBAf operator*(const ColorRGBAf& x, const ColorRGBAf& y)
{
    return ColorRGBAf(x.r * y.r, x.g * y.g, x.b * y.b, x.a * y.a);
}
inline constexpr ColorRGBAf operator*(const ColorRGBAf& c, float s)
{
    return ColorRGBAf(c.r * s, c.g * s, c.b * s, c.a * s);
}
inline constexpr ColorRGBAf operator*(float s, const ColorRGBAf& c)
{
    return c * s;
}
// t is not clamped, so values outside 0 .. 1 extrapolate: from 0.2 to 0.6, t = 0.5 gives 0.4 and t
// = 2 gives 1.0.
inline constexpr ColorRGBAf Lerp(const ColorRGBAf& from, const ColorRGBAf& to, float t)
{
    return from + (to - from) * t;
}
inline constexpr ColorRGBAf Clamp01(const ColorRGBAf& c)
{
    return ColorRGBAf(clamp01(c.r), clamp01(c.g), clamp01(c.b), clamp01(c.a));
}
// The tolerance applies to each channel separately, and all four must be within it.
inline bool CompareApproximately(const ColorRGBAf& x, const ColorRGBAf& y, float epsilon = 0.00001f)
{
    return CompareApproximately(x.r, y.r, epsilon) && CompareApproximately(x.g, y.g, epsilon) &&
           CompareApproximately(x.b, y.b, epsilon) && CompareApproximately(x.a, y.a, epsilon);
}
