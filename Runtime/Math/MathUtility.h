#pragma once
// Scalar helpers shared by the math types: constants, comparisons, clamping and interpolation.
#include <cmath>

inline constexpr float kPI = 3.14159265358979323846f;
inline constexpr float kDeg2Rad = kPI / 180.0f;
inline constexpr float kRad2Deg = 180.0f / kPI;

inline constexpr float Deg2Rad(float degrees)
{
    return degrees * kDeg2Rad;
}
inline constexpr float Rad2Deg(float radians)
{
    return radians * kRad2Deg;
}

inline constexpr float Sqr(float value)
{
    return value * value;
}

template <class T>
inline constexpr T clamp(T value, T lowest, T highest)
{
    return value < lowest ? lowest : (value > highest ? highest : value);
}

inline constexpr float clamp01(float value)
{
    return clamp(value, 0.0f, 1.0f);
}

inline constexpr float FloatMin(float a, float b)
{
    return a < b ? a : b;
}
inline constexpr float FloatMax(float a, float b)
{
    return a > b ? a : b;
}

inline constexpr float Lerp(float from, float to, float t)
{
    return from + (to - from) * t;
}

inline bool CompareApproximately(float a, float b, float epsilon = 0.000001f)
{
    return std::fabs(a - b) <= epsilon;
}

// acos of a dot product of unit vectors: rounding can push the product just past ±1, where acos gives
// NaN; the clamp keeps the angle defined.
inline float AcosClamped(float cosine)
{
    return std::acos(clamp(cosine, -1.0f, 1.0f));
}

inline float AsinClamped(float sine)
{
    return std::asin(clamp(sine, -1.0f, 1.0f));
}
