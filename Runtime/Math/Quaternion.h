#pragma once
// Rotation quaternion (x, y, z, w) with w the scalar part; serialized as "x", "y", "z", "w". The product
// a * b applied to a vector rotates by b first, then by a.
#include "Runtime/Math/MathFwd.h"
#include "Runtime/Math/Vector3.h"

#include <cmath>

class Quaternionf
{
public:
    float x, y, z, w;

    constexpr Quaternionf() : x(0.0f), y(0.0f), z(0.0f), w(1.0f) {}
    constexpr Quaternionf(float inX, float inY, float inZ, float inW) : x(inX), y(inY), z(inZ), w(inW) {}

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
        transfer.Transfer(w, "w");
    }

    void Set(float inX, float inY, float inZ, float inW)
    {
        x = inX;
        y = inY;
        z = inZ;
        w = inW;
    }

    float* GetPtr() { return &x; }
    const float* GetPtr() const { return &x; }
    float& operator[](int i) { return (&x)[i]; }
    const float& operator[](int i) const { return (&x)[i]; }

    // Exact component equality; use CompareApproximately to compare rotations.
    constexpr bool operator==(const Quaternionf& q) const
    {
        return x == q.x && y == q.y && z == q.z && w == q.w;
    }
    constexpr bool operator!=(const Quaternionf& q) const { return !(*this == q); }

    inline Quaternionf& operator*=(const Quaternionf& q);
    Quaternionf& operator*=(float s)
    {
        x *= s;
        y *= s;
        z *= s;
        w *= s;
        return *this;
    }

    constexpr Quaternionf operator-() const { return Quaternionf(-x, -y, -z, -w); }

    static const Quaternionf identity;
};

inline constexpr Quaternionf Quaternionf::identity(0.0f, 0.0f, 0.0f, 1.0f);

inline constexpr Quaternionf operator*(const Quaternionf& a, const Quaternionf& b)
{
    return Quaternionf(
        a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
        a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z);
}

inline Quaternionf& Quaternionf::operator*=(const Quaternionf& q)
{
    *this = *this * q;
    return *this;
}

inline constexpr Quaternionf operator+(const Quaternionf& a, const Quaternionf& b)
{
    return Quaternionf(a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w);
}
inline constexpr Quaternionf operator-(const Quaternionf& a, const Quaternionf& b)
{
    return Quaternionf(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w);
}
inline constexpr Quaternionf operator*(const Quaternionf& q, float s)
{
    return Quaternionf(q.x * s, q.y * s, q.z * s, q.w * s);
}
inline constexpr Quaternionf operator*(float s, const Quaternionf& q)
{
    return q * s;
}
inline constexpr Quaternionf operator/(const Quaternionf& q, float s)
{
    return Quaternionf(q.x / s, q.y / s, q.z / s, q.w / s);
}

inline constexpr float Dot(const Quaternionf& a, const Quaternionf& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}
inline constexpr float SqrMagnitude(const Quaternionf& q)
{
    return Dot(q, q);
}
inline float Magnitude(const Quaternionf& q)
{
    return std::sqrt(SqrMagnitude(q));
}
inline Quaternionf Normalize(const Quaternionf& q)
{
    return q / Magnitude(q);
}
// A quaternion shorter than Vector3f::epsilon is no rotation at all; it becomes the identity.
inline Quaternionf NormalizeSafe(const Quaternionf& q)
{
    const float length = Magnitude(q);
    return length < Vector3f::epsilon ? Quaternionf::identity : q / length;
}
inline constexpr Quaternionf Conjugate(const Quaternionf& q)
{
    return Quaternionf(-q.x, -q.y, -q.z, q.w);
}
// The inverse rotation of a unit quaternion.
inline constexpr Quaternionf Inverse(const Quaternionf& q)
{
    return Conjugate(q);
}

// The rotation about a unit axis by an angle in radians.
inline Quaternionf AxisAngleToQuaternion(const Vector3f& axis, float radians)
{
    const float s = std::sin(radians * 0.5f);
    return Quaternionf(axis.x * s, axis.y * s, axis.z * s, std::cos(radians * 0.5f));
}

// Applies the rotation matrix of q to v.
inline Vector3f RotateVectorByQuat(const Quaternionf& q, const Vector3f& v)
{
    const float x2 = q.x * 2.0f, y2 = q.y * 2.0f, z2 = q.z * 2.0f;
    const float xx = q.x * x2, yy = q.y * y2, zz = q.z * z2;
    const float xy = q.x * y2, xz = q.x * z2, yz = q.y * z2;
    const float wx = q.w * x2, wy = q.w * y2, wz = q.w * z2;
    return Vector3f((1.0f - (yy + zz)) * v.x + (xy - wz) * v.y + (xz + wy) * v.z,
                    (xy + wz) * v.x + (1.0f - (xx + zz)) * v.y + (yz - wx) * v.z,
                    (xz - wy) * v.x + (yz + wx) * v.y + (1.0f - (xx + yy)) * v.z);
}

Quaternionf Slerp(const Quaternionf& a, const Quaternionf& b, float t);
// The angle in radians between two rotations.
float AngularDistance(const Quaternionf& a, const Quaternionf& b);
// q and -q are the same rotation, so either sign matches.
bool CompareApproximately(const Quaternionf& a, const Quaternionf& b, float epsilon = Vector3f::epsilon);

void QuaternionToMatrix(const Quaternionf& q, Matrix3x3f& m);
void QuaternionToMatrix(const Quaternionf& q, Matrix4x4f& m);
void MatrixToQuaternion(const Matrix3x3f& m, Quaternionf& q);
// Leaves *q unchanged and returns false when forward or up give no basis.
bool LookRotationToQuaternion(const Vector3f& forward, const Vector3f& up, Quaternionf* q);
// From and to must be unit vectors.
Quaternionf FromToQuaternion(const Vector3f& from, const Vector3f& to);
// Accepts any vectors; either one shorter than Vector3f::epsilon gives the identity.
Quaternionf FromToQuaternionSafe(const Vector3f& from, const Vector3f& to);
