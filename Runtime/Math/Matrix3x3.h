#pragma once
// 3x3 float matrix stored column-major: element (row r, column c) at index c * 3 + r. Vectors are
// columns multiplied from the left.
#include "Runtime/Math/Vector3.h"

class Matrix3x3f
{
public:
    float m_Data[9];

    // The identity.
    constexpr Matrix3x3f() : m_Data{1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f} {}
    Matrix3x3f(float m00, float m01, float m02, float m10, float m11, float m12, float m20, float m21,
               float m22);

    float& Get(int row, int column) { return m_Data[column * 3 + row]; }
    const float& Get(int row, int column) const { return m_Data[column * 3 + row]; }
    float& operator()(int row, int column) { return Get(row, column); }
    const float& operator()(int row, int column) const { return Get(row, column); }
    float& operator[](int index) { return m_Data[index]; }
    const float& operator[](int index) const { return m_Data[index]; }

    Vector3f GetColumn(int column) const { return Vector3f(m_Data + column * 3); }
    void SetColumn(int column, const Vector3f& v)
    {
        m_Data[column * 3 + 0] = v.x;
        m_Data[column * 3 + 1] = v.y;
        m_Data[column * 3 + 2] = v.z;
    }

    Matrix3x3f& SetIdentity();
    Matrix3x3f& SetZero();
    Matrix3x3f& SetScale(const Vector3f& scale);
    // Rotation about a unit axis by an angle in radians.
    Matrix3x3f& SetAxisAngle(const Vector3f& axis, float radians);
    // The shortest rotation taking unit vector from to unit vector to.
    Matrix3x3f& SetFromToRotation(const Vector3f& from, const Vector3f& to);
    Matrix3x3f& Transpose();

    Vector3f MultiplyVector3(const Vector3f& v) const
    {
        return Vector3f(m_Data[0] * v.x + m_Data[3] * v.y + m_Data[6] * v.z,
                        m_Data[1] * v.x + m_Data[4] * v.y + m_Data[7] * v.z,
                        m_Data[2] * v.x + m_Data[5] * v.y + m_Data[8] * v.z);
    }
    Vector3f MultiplyPoint3(const Vector3f& v) const { return MultiplyVector3(v); }

    Matrix3x3f& operator*=(const Matrix3x3f& m);

    static const Matrix3x3f identity;
};

inline constexpr Matrix3x3f Matrix3x3f::identity;

Matrix3x3f operator*(const Matrix3x3f& lhs, const Matrix3x3f& rhs);

// Columns x, y, z of a right-handed basis with z along forward. Degenerate inputs (zero forward, or up
// parallel to forward) set m to the identity and return false.
bool LookRotationToMatrix(const Vector3f& forward, const Vector3f& up, Matrix3x3f* m);
// The rotation of Euler angles (radians) in the default order ZXY.
void EulerToMatrix(const Vector3f& radians, Matrix3x3f& m);
bool CompareApproximately(const Matrix3x3f& a, const Matrix3x3f& b, float epsilon = Vector3f::epsilon);
