/*
 * Fills, transposes, multiplies and compares 3x3 matrices, and builds rotations from an axis and
 * angle, a pair of directions, a forward and up pair, or Euler angles. The member setters
 * overwrite the matrix in place and return *this, so calls can be chained. SetAxisAngle and
 * SetFromToRotation take their input vectors as unit length without normalising them, whereas
 * LookRotationToMatrix normalises for itself and reports failure through its return value.
 */
#include "Runtime/Math/Matrix3x3.h"

#include "Runtime/Math/MathUtility.h"

#include <cmath>

Matrix3x3f::Matrix3x3f(float m00, float m01, float m02, float m10, float m11, float m12, float m20, float m21,
                       float m22)
{
    Get(0, 0) = m00;
    Get(0, 1) = m01;
    Get(0, 2) = m02;
    Get(1, 0) = m10;
    Get(1, 1) = m11;
    Get(1, 2) = m12;
    Get(2, 0) = m20;
    Get(2, 1) = m21;
    Get(2, 2) = m22;
}

Matrix3x3f& Matrix3x3f::SetIdentity()
{
    // In column-major storage the diagonal sits at indices 0, 4 and 8, the multiples of 4.
    for (int i = 0; i < 9; ++i)
        m_Data[i] = (i % 4 == 0) ? 1.0f : 0.0f;
    return *this;
}

Matrix3x3f& Matrix3x3f::SetZero()
{
    for (float& value : m_Data)
        value = 0.0f;
    return *this;
}

Matrix3x3f& Matrix3x3f::SetScale(const Vector3f& scale)
{
    SetZero();
    Get(0, 0) = scale.x;
    Get(1, 1) = scale.y;
    Get(2, 2) = scale.z;
    return *this;
}

// Rodrigues' formula written out. A quarter turn about z has s = 1, c = 0, t = 1, so column 0
// becomes (0, 1, 0): x turns to y.
Matrix3x3f& Matrix3x3f::SetAxisAngle(const Vector3f& axis, float radians)
{
    const float s = std::sin(radians), c = std::cos(radians), t = 1.0f - c;
    const float x = axis.x, y = axis.y, z = axis.z;
    Get(0, 0) = t * x * x + c;
    Get(0, 1) = t * x * y - s * z;
    Get(0, 2) = t * x * z + s * y;
    Get(1, 0) = t * x * y + s * z;
    Get(1, 1) = t * y * y + c;
    Get(1, 2) = t * y * z - s * x;
    Get(2, 0) = t * x * z - s * y;
    Get(2, 1) = t * y * z + s * x;
    Get(2, 2) = t * z * z + c;
    return *this;
}

Matrix3x3f& Matrix3x3f::SetFromToRotation(const Vector3f& from, const Vector3f& to)
{
    const float c = Dot(from, to);
    // Nearly equal vectors have a cross product close to zero, and the division by Dot(v, v) below
    // would break down.
    if (c > 0.999999f)
        return SetIdentity();

    if (c < -0.999999f)
    {
        // Opposite vectors: any axis perpendicular to from gives the half turn.
        Vector3f axis(0.0f, from.z, -from.y);
        // The first candidate vanishes when from lies along x; the second is then (0, 0, ±1),
        // still perpendicular to from.
        if (SqrMagnitude(axis) < 0.000001f)
            axis = Vector3f(-from.z, 0.0f, from.x);
        axis = Normalize(axis);
        // A half turn about unit axis a is 2 * a * aT - I. With from = (1, 0, 0) the axis is z and
        // the matrix is diag(-1, -1, 1), which takes x to -x.
        for (int r = 0; r < 3; ++r)
            for (int col = 0; col < 3; ++col)
                Get(r, col) = 2.0f * axis[r] * axis[col] - (r == col ? 1.0f : 0.0f);
        return *this;
    }

    // Closed form of the rotation about v = from x to by acos(c), without computing the angle.
    const Vector3f v = Cross(from, to);
    // For unit inputs Dot(v, v) is 1 - c * c, so h equals 1 / (1 + c). From x to y: c = 0, v = (0,
    // 0, 1), h = 1, giving column 0 = (0, 1, 0).
    const float h = (1.0f - c) / Dot(v, v);
    const float hvx = h * v.x, hvz = h * v.z, hvxy = hvx * v.y, hvxz = hvx * v.z, hvyz = hvz * v.y;
    Get(0, 0) = c + hvx * v.x;
    Get(0, 1) = hvxy - v.z;
    Get(0, 2) = hvxz + v.y;
    Get(1, 0) = hvxy + v.z;
    Get(1, 1) = c + h * v.y * v.y;
    Get(1, 2) = hvyz - v.x;
    Get(2, 0) = hvxz - v.y;
    Get(2, 1) = hvyz + v.x;
    Get(2, 2) = c + hvz * v.z;
    return *this;
}

Matrix3x3f& Matrix3x3f::Transpose()
{
    // Visits only the elements above the diagonal; going over all nine would swap each pair twice
    // and undo the transpose.
    for (int r = 0; r < 3; ++r)
        for (int c = r + 1; c < 3; ++c)
        {
            const float value = Get(r, c);
            Get(r, c) = Get(c, r);
            Get(c, r) = value;
        }
    return *this;
}

Matrix3x3f operator*(const Matrix3x3f& lhs, const Matrix3x3f& rhs)
{
    Matrix3x3f result;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            result.Get(r, c) =
                lhs.Get(r, 0) * rhs.Get(0, c) + lhs.Get(r, 1) * rhs.Get(1, c) + lhs.Get(r, 2) * rhs.Get(2, c);
    return result;
}

Matrix3x3f& Matrix3x3f::operator*=(const Matrix3x3f& m)
{
    *this = *this * m;
    return *this;
}

bool LookRotationToMatrix(const Vector3f& forward, const Vector3f& up, Matrix3x3f* m)
{
    Vector3f z = forward;
    const float zLength = Magnitude(z);
    if (zLength < Vector3f::epsilon)
    {
        m->SetIdentity();
        return false;
    }
    z /= zLength;

    // The length of this cross product shrinks with up as well as with the angle to forward, so a
    // very short up also counts as degenerate. Otherwise up needs to be neither unit length nor
    // perpendicular to forward.
    Vector3f x = Cross(up, z);
    const float xLength = Magnitude(x);
    if (xLength < Vector3f::epsilon)
    {
        m->SetIdentity();
        return false;
    }
    x /= xLength;

    const Vector3f y = Cross(z, x);
    if (std::fabs(SqrMagnitude(y) - 1.0f) > 0.000001f)
        return false;

    m->SetColumn(0, x);
    m->SetColumn(1, y);
    m->SetColumn(2, z);
    return true;
}

// Equals Ry * Rx * Rz, so a vector is turned about z first, then x, then y.
void EulerToMatrix(const Vector3f& radians, Matrix3x3f& m)
{
    const float sx = std::sin(radians.x), cx = std::cos(radians.x);
    const float sy = std::sin(radians.y), cy = std::cos(radians.y);
    const float sz = std::sin(radians.z), cz = std::cos(radians.z);
    m.SetColumn(0, Vector3f(cy * cz + sx * sy * sz, cx * sz, cy * sx * sz - cz * sy));
    m.SetColumn(1, Vector3f(cz * sx * sy - cy * sz, cx * cz, sy * sz + cy * cz * sx));
    m.SetColumn(2, Vector3f(cx * sy, -sx, cx * cy));
}

bool CompareApproximately(const Matrix3x3f& a, const Matrix3x3f& b, float epsilon)
{
    for (int i = 0; i < 9; ++i)
        if (!CompareApproximately(a.m_Data[i], b.m_Data[i], epsilon))
            return false;
    return true;
}
