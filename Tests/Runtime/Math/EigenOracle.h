#pragma once
// An independent computation of the rotation conventions for the tests: the same rotations built with
// Eigen's geometry module, which shares none of our code. Test-only; the runtime never includes Eigen.
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/RotationOrder.h"
#include "Runtime/Math/Vector3.h"

#include <eigen3/Eigen/Dense>

#include <random>

inline Eigen::Quaternionf ToEigen(const Quaternionf& q)
{
    return Eigen::Quaternionf(q.w, q.x, q.y, q.z);
}
inline Quaternionf FromEigen(const Eigen::Quaternionf& q)
{
    return Quaternionf(q.x(), q.y(), q.z(), q.w());
}
inline Eigen::Vector3f ToEigen(const Vector3f& v)
{
    return Eigen::Vector3f(v.x, v.y, v.z);
}
inline Vector3f FromEigen(const Eigen::Vector3f& v)
{
    return Vector3f(v.x(), v.y(), v.z());
}
// Eigen's matrices are column-major by default, like ours.
inline Eigen::Matrix4f ToEigen(const Matrix4x4f& m)
{
    return Eigen::Map<const Eigen::Matrix4f>(m.m_Data);
}
inline Matrix4x4f FromEigen(const Eigen::Matrix4f& m)
{
    return Matrix4x4f(m.data());
}
inline Matrix3x3f FromEigen(const Eigen::Matrix3f& m)
{
    Matrix3x3f result;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            result.Get(r, c) = m(r, c);
    return result;
}

// The axes of each order in the order they are applied to a vector.
inline void OrderAxes(math::RotationOrder order, int axes[3])
{
    static const int kAxes[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 2, 0}, {1, 0, 2}, {2, 0, 1}, {2, 1, 0}};
    for (int i = 0; i < 3; ++i)
        axes[i] = kAxes[order][i];
}

// Euler angles (radians) of an order: the rotation about the first axis is applied first, so it is the
// rightmost factor.
inline Eigen::Quaternionf EigenEulerRotation(const Vector3f& radians, math::RotationOrder order)
{
    int axes[3];
    OrderAxes(order, axes);
    Eigen::Quaternionf result = Eigen::Quaternionf::Identity();
    for (int i = 0; i < 3; ++i)
    {
        const int axis = axes[i];
        result = Eigen::Quaternionf(Eigen::AngleAxisf(radians[axis], Eigen::Vector3f::Unit(axis))) * result;
    }
    return result;
}

// A reproducible source of random unit quaternions, vectors and angles.
class MathRandom
{
public:
    explicit MathRandom(unsigned seed) : m_Engine(seed) {}

    float Range(float low, float high) { return std::uniform_real_distribution<float>(low, high)(m_Engine); }
    Vector3f InCube(float extent)
    {
        return Vector3f(Range(-extent, extent), Range(-extent, extent), Range(-extent, extent));
    }
    Vector3f UnitVector()
    {
        for (;;)
        {
            const Vector3f v = InCube(1.0f);
            const float length = Magnitude(v);
            if (length > 0.1f && length <= 1.0f)
                return v / length;
        }
    }
    Quaternionf Rotation() { return AxisAngleToQuaternion(UnitVector(), Range(-3.1f, 3.1f)); }

private:
    std::mt19937 m_Engine;
};
