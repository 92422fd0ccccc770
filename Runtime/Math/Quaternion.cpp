/*
 * Interpolates and compares rotations held as quaternions, and converts between quaternions,
 * matrices and direction vectors. Both QuaternionToMatrix overloads share RotationTerms, while the
 * look and from-to functions build a Matrix3x3f first and pass it to MatrixToQuaternion. The
 * formulas assume unit quaternions and pure rotation matrices. Since q and -q are one rotation,
 * Slerp, AngularDistance and CompareApproximately each allow for either sign.
 */
#include "Runtime/Math/Quaternion.h"

#include "Runtime/Math/MathUtility.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"

#include <cmath>

namespace
{
// Below this dot product the rotations are far enough apart (about 36.4 degrees) for the trigonometric
// form to be accurate; above it sin(theta) is small and the normalised linear form is used.
constexpr float kSlerpLinearThreshold = 0.95f;

// The rotation matrix of q as nine values in (row, column) order.
void RotationTerms(const Quaternionf& q, float m[3][3])
{
    const float x2 = q.x * 2.0f, y2 = q.y * 2.0f, z2 = q.z * 2.0f;
    const float xx = q.x * x2, yy = q.y * y2, zz = q.z * z2;
    const float xy = q.x * y2, xz = q.x * z2, yz = q.y * z2;
    const float wx = q.w * x2, wy = q.w * y2, wz = q.w * z2;
    m[0][0] = 1.0f - (yy + zz);
    m[1][0] = xy + wz;
    m[2][0] = xz - wy;
    m[0][1] = xy - wz;
    m[1][1] = 1.0f - (xx + zz);
    m[2][1] = yz + wx;
    m[0][2] = xz + wy;
    m[1][2] = yz - wx;
    m[2][2] = 1.0f - (xx + yy);
}
} // namespace

Quaternionf Slerp(const Quaternionf& a, const Quaternionf& b, float t)
{
    // For unit quaternions this is the cosine of half the angle between the two rotations.
    float cosine = Dot(a, b);
    Quaternionf target = b;
    // q and -q are the same rotation; taking the one on a's side gives the shorter arc.
    if (cosine < 0.0f)
    {
        cosine = -cosine;
        target = -b;
    }

    if (cosine < kSlerpLinearThreshold)
    {
        // Here cosine lies in 0 .. 0.95, so the sine is well above zero. At t = 0.5 and cosine 0
        // both weights are about 0.707, and the result keeps unit length.
        const float angle = std::acos(cosine);
        const float inverseSine = 1.0f / std::sin(angle);
        const float weightA = std::sin((1.0f - t) * angle) * inverseSine;
        const float weightB = std::sin(t * angle) * inverseSine;
        return a * weightA + target * weightB;
    }

    // A straight blend cuts inside the unit sphere, so its length drops below 1 between the ends
    // and has to be divided out.
    const Quaternionf blended = a + (target - a) * t;
    return blended / Magnitude(blended);
}

float AngularDistance(const Quaternionf& a, const Quaternionf& b)
{
    // The minimum keeps rounding from pushing acos out of its domain. Identity against a quarter
    // turn has a dot of about 0.707, whose acos is pi / 4, doubled to pi / 2.
    return 2.0f * std::acos(FloatMin(std::fabs(Dot(a, b)), 1.0f));
}

bool CompareApproximately(const Quaternionf& a, const Quaternionf& b, float epsilon)
{
    const float limit = epsilon * epsilon;
    // The sum is the distance from a to -b, which covers the opposite sign.
    return SqrMagnitude(a - b) <= limit || SqrMagnitude(a + b) <= limit;
}

void QuaternionToMatrix(const Quaternionf& q, Matrix3x3f& m)
{
    float terms[3][3];
    RotationTerms(q, terms);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            m.Get(r, c) = terms[r][c];
}

void QuaternionToMatrix(const Quaternionf& q, Matrix4x4f& m)
{
    float terms[3][3];
    RotationTerms(q, terms);
    // Also clears any translation, so a caller must set the position afterwards.
    m.SetIdentity();
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            m.Get(r, c) = terms[r][c];
}

void MatrixToQuaternion(const Matrix3x3f& m, Quaternionf& q)
{
    const float trace = m.Get(0, 0) + m.Get(1, 1) + m.Get(2, 2);
    if (trace > 0.0f)
    {
        // For a rotation trace + 1 is 4 * w * w, so root is 2 * w. The identity has trace 3, root
        // 2 and w = 1.
        float root = std::sqrt(trace + 1.0f);
        q.w = 0.5f * root;
        root = 0.5f / root;
        q.x = (m.Get(2, 1) - m.Get(1, 2)) * root;
        q.y = (m.Get(0, 2) - m.Get(2, 0)) * root;
        q.z = (m.Get(1, 0) - m.Get(0, 1)) * root;
        return;
    }

    // Work from the largest diagonal element so the square root stays well away from zero.
    static const int kNext[3] = {1, 2, 0};
    int i = 0;
    if (m.Get(1, 1) > m.Get(0, 0))
        i = 1;
    if (m.Get(2, 2) > m.Get(i, i))
        i = 2;
    // Stepping cyclically from i keeps the signs below right for each choice of axis; swapping j
    // and k would negate w.
    const int j = kNext[i];
    const int k = kNext[j];

    // Equals twice the component i. A half turn about x, diag(1, -1, -1), gives root 2, so x = 1
    // and w = 0.
    float root = std::sqrt(m.Get(i, i) - m.Get(j, j) - m.Get(k, k) + 1.0f);
    float* vector[3] = {&q.x, &q.y, &q.z};
    *vector[i] = 0.5f * root;
    root = 0.5f / root;
    q.w = (m.Get(k, j) - m.Get(j, k)) * root;
    *vector[j] = (m.Get(j, i) + m.Get(i, j)) * root;
    *vector[k] = (m.Get(k, i) + m.Get(i, k)) * root;
}

bool LookRotationToQuaternion(const Vector3f& forward, const Vector3f& up, Quaternionf* q)
{
    Matrix3x3f m;
    if (!LookRotationToMatrix(forward, up, &m))
        return false;
    MatrixToQuaternion(m, *q);
    return true;
}

Quaternionf FromToQuaternion(const Vector3f& from, const Vector3f& to)
{
    Matrix3x3f m;
    m.SetFromToRotation(from, to);
    Quaternionf q;
    MatrixToQuaternion(m, q);
    return q;
}

Quaternionf FromToQuaternionSafe(const Vector3f& from, const Vector3f& to)
{
    const float fromLength = Magnitude(from);
    const float toLength = Magnitude(to);
    // Checked before dividing, since a zero length would fill the vectors with NaN.
    if (fromLength < Vector3f::epsilon || toLength < Vector3f::epsilon)
        return Quaternionf::identity;
    return FromToQuaternion(from / fromLength, to / toLength);
}
