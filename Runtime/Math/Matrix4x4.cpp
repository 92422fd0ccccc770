/*
 * Builds affine transforms and OpenGL-style projections, and multiplies, inverts, compares and
 * classifies 4x4 matrices. The setters overwrite the whole matrix and return *this; most start
 * from SetIdentity or SetZero and then fill only the entries that differ. SetTR goes through
 * SetTRS, SetTRInverse through QuaternionToMatrix, and both forms of operator* through
 * MultiplyMatrices4x4. AdjustDepthRange works on an existing projection, so it has to read the old
 * entries before SetFrustum clears them.
 */
#include "Runtime/Math/Matrix4x4.h"

#include "Runtime/Math/MathUtility.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4Inverse.h"
#include "Runtime/Math/Quaternion.h"

#include <cmath>
#include <cstring>

Matrix4x4f::Matrix4x4f(const float data[16])
{
    std::memcpy(m_Data, data, sizeof(m_Data));
}

Matrix4x4f::Matrix4x4f(const Matrix3x3f& rotation)
{
    // Supplies the zero translation and the bottom row, which the 3x3 copy leaves untouched.
    SetIdentity();
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            Get(r, c) = rotation.Get(r, c);
}

Matrix4x4f& Matrix4x4f::SetIdentity()
{
    *this = identity;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetZero()
{
    for (float& value : m_Data)
        value = 0.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetScale(const Vector3f& scale)
{
    SetIdentity();
    Get(0, 0) = scale.x;
    Get(1, 1) = scale.y;
    Get(2, 2) = scale.z;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTranslate(const Vector3f& translation)
{
    SetIdentity();
    SetPosition(translation);
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTRS(const Vector3f& t, const Quaternionf& q, const Vector3f& s)
{
    // Written out rather than built from the rotation matrix and then scaled: transforms are rebuilt
    // every frame and this is several times faster. The inputs are read up front because the stores
    // below could otherwise alias them.
    const Vector3f translation = t, scale = s;
    // The products carry the factor 2 of the quaternion-to-matrix formula, so q must be unit
    // length for the columns to have lengths |s.x|, |s.y| and |s.z|. A quarter turn about z with s
    // = (2, 1, 1) has zz = wz = 1, so column 0 becomes (0, 2, 0).
    const float x2 = q.x * 2.0f, y2 = q.y * 2.0f, z2 = q.z * 2.0f;
    const float xx = q.x * x2, yy = q.y * y2, zz = q.z * z2;
    const float xy = q.x * y2, xz = q.x * z2, yz = q.y * z2;
    const float wx = q.w * x2, wy = q.w * y2, wz = q.w * z2;
    m_Data[0] = (1.0f - (yy + zz)) * scale.x;
    m_Data[1] = (xy + wz) * scale.x;
    m_Data[2] = (xz - wy) * scale.x;
    m_Data[3] = 0.0f;
    m_Data[4] = (xy - wz) * scale.y;
    m_Data[5] = (1.0f - (xx + zz)) * scale.y;
    m_Data[6] = (yz + wx) * scale.y;
    m_Data[7] = 0.0f;
    m_Data[8] = (xz + wy) * scale.z;
    m_Data[9] = (yz - wx) * scale.z;
    m_Data[10] = (1.0f - (xx + yy)) * scale.z;
    m_Data[11] = 0.0f;
    m_Data[12] = translation.x;
    m_Data[13] = translation.y;
    m_Data[14] = translation.z;
    m_Data[15] = 1.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTR(const Vector3f& t, const Quaternionf& q)
{
    return SetTRS(t, q, Vector3f::one);
}

Matrix4x4f& Matrix4x4f::SetTRInverse(const Vector3f& t, const Quaternionf& q)
{
    // Writes the inverse rotation with zero translation; it must come first, because the next line
    // multiplies by it.
    QuaternionToMatrix(Inverse(q), *this);
    // The inverse of p' = R * p + t is p = RT * p' - RT * t. For t = (5, 0, 0) and a quarter turn
    // about z the stored position is (0, 5, 0).
    SetPosition(MultiplyVector3(-t));
    return *this;
}

Matrix4x4f& Matrix4x4f::SetPerspective(float fovY, float aspect, float zNear, float zFar)
{
    const float halfAngle = Deg2Rad(fovY) * 0.5f;
    const float cotangent = std::cos(halfAngle) / std::sin(halfAngle);
    SetZero();
    // Aspect is width over height: a wider view shrinks x while fovY alone fixes the y scale.
    Get(0, 0) = cotangent / aspect;
    Get(1, 1) = cotangent;
    // The camera looks down -z. With zNear = 1 and zFar = 3 the two terms are -2 and -3: z = -1
    // gives -1 / 1 = -1, and z = -3 gives 3 / 3 = 1. The planes must differ, or the divisor is
    // zero.
    Get(2, 2) = (zFar + zNear) / (zNear - zFar);
    Get(2, 3) = 2.0f * zNear * zFar / (zNear - zFar);
    // Makes clip w equal to -z, the distance in front of the camera, which the perspective divide
    // then uses.
    Get(3, 2) = -1.0f;
    return *this;
}

// Same as SetPerspective with an aspect of 1, taking the cotangent of the half angle directly.
Matrix4x4f& Matrix4x4f::SetPerspectiveCotan(float cotangent, float zNear, float zFar)
{
    SetZero();
    Get(0, 0) = cotangent;
    Get(1, 1) = cotangent;
    Get(2, 2) = (zFar + zNear) / (zNear - zFar);
    Get(2, 3) = 2.0f * zNear * zFar / (zNear - zFar);
    Get(3, 2) = -1.0f;
    return *this;
}

// The four extents are measured on the near plane; unequal ones put an offset in column 2, which
// shifts the centre after the divide by w.
Matrix4x4f& Matrix4x4f::SetFrustum(float left, float right, float bottom, float top, float zNear, float zFar)
{
    SetZero();
    Get(0, 0) = 2.0f * zNear / (right - left);
    Get(0, 2) = (right + left) / (right - left);
    Get(1, 1) = 2.0f * zNear / (top - bottom);
    Get(1, 2) = (top + bottom) / (top - bottom);
    Get(2, 2) = -(zFar + zNear) / (zFar - zNear);
    Get(2, 3) = -2.0f * zFar * zNear / (zFar - zNear);
    Get(3, 2) = -1.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetOrtho(float left, float right, float bottom, float top, float zNear, float zFar)
{
    // Keeps the bottom row (0, 0, 0, 1), so w stays 1 and no perspective divide takes effect.
    SetIdentity();
    Get(0, 0) = 2.0f / (right - left);
    // Maps left to -1 and right to 1: for 0 .. 10 the scale is 0.2 and the offset -1.
    Get(0, 3) = -(right + left) / (right - left);
    Get(1, 1) = 2.0f / (top - bottom);
    Get(1, 3) = -(top + bottom) / (top - bottom);
    Get(2, 2) = -2.0f / (zFar - zNear);
    Get(2, 3) = -(zFar + zNear) / (zFar - zNear);
    return *this;
}

void Matrix4x4f::AdjustDepthRange(float /*fovY*/, float zNear, float zFar)
{
    // The bottom row tells an orthographic projection from a perspective one. The comparison is
    // exact.
    const bool affineBottom =
        Get(3, 0) == 0.0f && Get(3, 1) == 0.0f && Get(3, 2) == 0.0f && Get(3, 3) == 1.0f;
    if (affineBottom)
    {
        // Orthographic extents do not depend on the planes, so only the two depth entries change.
        Get(2, 2) = -2.0f / (zFar - zNear);
        Get(2, 3) = -(zFar + zNear) / (zFar - zNear);
        return;
    }
    // The extents at unit distance come from the matrix itself, so an off-centre projection keeps its
    // shape; the field of view adds nothing to them.
    const float left = (Get(0, 2) - 1.0f) / Get(0, 0);
    // Undoes SetFrustum: with left = -1, right = 3 and zNear = 1 both entries are 0.5, which gives
    // back -1 and 3. Scaling by the new zNear in the call below keeps the same view angles.
    const float right = (Get(0, 2) + 1.0f) / Get(0, 0);
    const float bottom = (Get(1, 2) - 1.0f) / Get(1, 1);
    const float top = (Get(1, 2) + 1.0f) / Get(1, 1);
    SetFrustum(left * zNear, right * zNear, bottom * zNear, top * zNear, zNear, zFar);
}

Matrix4x4f& Matrix4x4f::Transpose()
{
    for (int r = 0; r < 4; ++r)
        for (int c = r + 1; c < 4; ++c)
        {
            const float value = Get(r, c);
            Get(r, c) = Get(c, r);
            Get(c, r) = value;
        }
    return *this;
}

bool Matrix4x4f::Invert_Full()
{
    return InvertMatrix4x4_Full(*this, *this);
}

bool Matrix4x4f::IsIdentity(float epsilon) const
{
    return CompareApproximately(*this, identity, epsilon);
}

bool Matrix4x4f::PerspectiveMultiplyPoint3(const Vector3f& v, Vector3f& result) const
{
    // Row 3 of the matrix times (v, 1). A w this close to zero is refused before the division, and
    // result is then zero.
    const float w = m_Data[3] * v.x + m_Data[7] * v.y + m_Data[11] * v.z + m_Data[15];
    if (std::fabs(w) <= 1.0e-7f)
    {
        result = Vector3f::zero;
        return false;
    }
    result = MultiplyPoint3(v) / w;
    return true;
}

void MultiplyMatrices4x4(const Matrix4x4f& lhs, const Matrix4x4f& rhs, Matrix4x4f& result)
{
    // Collected in a local array because result may be lhs or rhs; operator*= relies on this.
    float product[16];
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            product[c * 4 + r] =
                lhs.m_Data[r] * rhs.m_Data[c * 4] + lhs.m_Data[4 + r] * rhs.m_Data[c * 4 + 1] +
                lhs.m_Data[8 + r] * rhs.m_Data[c * 4 + 2] + lhs.m_Data[12 + r] * rhs.m_Data[c * 4 + 3];
    std::memcpy(result.m_Data, product, sizeof(product));
}

Matrix4x4f operator*(const Matrix4x4f& lhs, const Matrix4x4f& rhs)
{
    Matrix4x4f result;
    MultiplyMatrices4x4(lhs, rhs, result);
    return result;
}

Matrix4x4f& Matrix4x4f::operator*=(const Matrix4x4f& m)
{
    MultiplyMatrices4x4(*this, m, *this);
    return *this;
}

bool CompareApproximately(const Matrix4x4f& a, const Matrix4x4f& b, float epsilon)
{
    // A NaN in either matrix fails the comparison, so the matrices count as different.
    for (int i = 0; i < 16; ++i)
        if (!CompareApproximately(a.m_Data[i], b.m_Data[i], epsilon))
            return false;
    return true;
}

TransformType ComputeTransformType(const Matrix4x4f& m, float epsilon)
{
    // Squared axis lengths drop the sign, so a mirrored axis measures the same as a plain one.
    const float lengthX = SqrMagnitude(m.GetAxisX());
    const float lengthY = SqrMagnitude(m.GetAxisY());
    const float lengthZ = SqrMagnitude(m.GetAxisZ());
    const float shortest = FloatMin(FloatMin(lengthX, lengthY), lengthZ);
    const float longest = FloatMax(FloatMax(lengthX, lengthY), lengthZ);
    // Epsilon bounds the squared lengths here, but the ratio of true lengths in the next test.
    if (shortest >= 1.0f - epsilon && longest <= 1.0f + epsilon)
        return kTransformTypeNoScale;
    // The zero test guards the division; a matrix with a zero axis is classed as non-uniform.
    // Scale (2, 2, 2) has ratio 1 and is uniform, (1, 1, 2) has ratio 2 and is not.
    if (shortest != 0.0f && std::sqrt(longest) / std::sqrt(shortest) < 1.0f + epsilon)
        return kTransformTypeUniformScale;
    return kTransformTypeNonUniformScale;
}
