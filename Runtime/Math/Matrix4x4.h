#pragma once
// 4x4 float matrix stored column-major: element (row r, column c) at index c * 4 + r. Vectors are
// columns multiplied from the left (p' = M * p); an affine transform keeps its translation in column 3
// and has bottom row (0, 0, 0, 1). Serialized as "e00" .. "e33" written row by row, so the stream order
// is the transpose of the memory order.
#include "Runtime/Math/MathFwd.h"
#include "Runtime/Math/TransformType.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"

class Matrix4x4f
{
public:
    float m_Data[16];

    // The identity.
    constexpr Matrix4x4f()
        : m_Data{1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f,
                 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f}
    {
    }
    explicit Matrix4x4f(const float data[16]);
    explicit Matrix4x4f(const Matrix3x3f& rotation);

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        static const char* const kKeys[16] = {"e00", "e01", "e02", "e03", "e10", "e11", "e12", "e13",
                                              "e20", "e21", "e22", "e23", "e30", "e31", "e32", "e33"};
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 4; ++column)
                transfer.Transfer(Get(row, column), kKeys[row * 4 + column]);
    }

    float& Get(int row, int column) { return m_Data[column * 4 + row]; }
    const float& Get(int row, int column) const { return m_Data[column * 4 + row]; }
    float& operator()(int row, int column) { return Get(row, column); }
    const float& operator()(int row, int column) const { return Get(row, column); }
    float& operator[](int index) { return m_Data[index]; }
    const float& operator[](int index) const { return m_Data[index]; }
    float* GetPtr() { return m_Data; }
    const float* GetPtr() const { return m_Data; }

    Vector3f GetAxisX() const { return Vector3f(m_Data + 0); }
    Vector3f GetAxisY() const { return Vector3f(m_Data + 4); }
    Vector3f GetAxisZ() const { return Vector3f(m_Data + 8); }
    Vector3f GetPosition() const { return Vector3f(m_Data + 12); }
    Vector4f GetRow(int row) const { return Vector4f(Get(row, 0), Get(row, 1), Get(row, 2), Get(row, 3)); }
    Vector4f GetColumn(int column) const
    {
        return Vector4f(Get(0, column), Get(1, column), Get(2, column), Get(3, column));
    }
    void SetPosition(const Vector3f& position)
    {
        m_Data[12] = position.x;
        m_Data[13] = position.y;
        m_Data[14] = position.z;
    }

    Matrix4x4f& SetIdentity();
    Matrix4x4f& SetZero();
    Matrix4x4f& SetScale(const Vector3f& scale);
    Matrix4x4f& SetTranslate(const Vector3f& translation);
    // Translation * rotation * scale: the rotation matrix of q with column i scaled by s[i], t in column 3.
    Matrix4x4f& SetTRS(const Vector3f& t, const Quaternionf& q, const Vector3f& s);
    Matrix4x4f& SetTR(const Vector3f& t, const Quaternionf& q);
    // The inverse of SetTR(t, q) for a unit quaternion q.
    Matrix4x4f& SetTRInverse(const Vector3f& t, const Quaternionf& q);

    // OpenGL projections with clip depth -1 .. 1; fovY in degrees.
    Matrix4x4f& SetPerspective(float fovY, float aspect, float zNear, float zFar);
    Matrix4x4f& SetPerspectiveCotan(float cotangent, float zNear, float zFar);
    Matrix4x4f& SetFrustum(float left, float right, float bottom, float top, float zNear, float zFar);
    Matrix4x4f& SetOrtho(float left, float right, float bottom, float top, float zNear, float zFar);
    // Moves the depth range of a projection to new planes while keeping its extents.
    void AdjustDepthRange(float fovY, float zNear, float zFar);

    Matrix4x4f& Transpose();
    // False when the matrix is singular; the matrix is then all zeros.
    bool Invert_Full();

    bool IsIdentity(float epsilon = Vector3f::epsilon) const;

    Vector3f MultiplyPoint3(const Vector3f& v) const
    {
        return Vector3f(m_Data[0] * v.x + m_Data[4] * v.y + m_Data[8] * v.z + m_Data[12],
                        m_Data[1] * v.x + m_Data[5] * v.y + m_Data[9] * v.z + m_Data[13],
                        m_Data[2] * v.x + m_Data[6] * v.y + m_Data[10] * v.z + m_Data[14]);
    }
    Vector3f MultiplyVector3(const Vector3f& v) const
    {
        return Vector3f(m_Data[0] * v.x + m_Data[4] * v.y + m_Data[8] * v.z,
                        m_Data[1] * v.x + m_Data[5] * v.y + m_Data[9] * v.z,
                        m_Data[2] * v.x + m_Data[6] * v.y + m_Data[10] * v.z);
    }
    Vector4f MultiplyVector4(const Vector4f& v) const
    {
        Vector4f result;
        for (int r = 0; r < 4; ++r)
            result[r] = Get(r, 0) * v.x + Get(r, 1) * v.y + Get(r, 2) * v.z + Get(r, 3) * v.w;
        return result;
    }
    // Applies the full projection, dividing by w; false when w is 0 (the point is on the eye plane).
    bool PerspectiveMultiplyPoint3(const Vector3f& v, Vector3f& result) const;

    Matrix4x4f& operator*=(const Matrix4x4f& m);

    static const Matrix4x4f identity;
};

inline constexpr Matrix4x4f Matrix4x4f::identity;

// result = lhs * rhs; result may alias either input.
void MultiplyMatrices4x4(const Matrix4x4f& lhs, const Matrix4x4f& rhs, Matrix4x4f& result);
Matrix4x4f operator*(const Matrix4x4f& lhs, const Matrix4x4f& rhs);

// Every element must differ by at most epsilon.
bool CompareApproximately(const Matrix4x4f& a, const Matrix4x4f& b, float epsilon = Vector3f::epsilon);

// The scale class of the upper 3x3 (kTransformTypeNoScale, ...UniformScale or ...NonUniformScale).
TransformType ComputeTransformType(const Matrix4x4f& m, float epsilon);
