/*
 * Checks how Matrix4x4f stores, builds, inverts and classifies transforms, and how its projections
 * map depth. Random transforms go through ToEigen and FromEigen to be compared with Eigen, or are
 * multiplied by their inverse to give the identity. Singular matrices, odd scales and clip planes
 * use fixed values whose results can be worked out by hand. Outputs that a failing call must
 * overwrite are filled with another value beforehand.
 */
#include "Runtime/Math/Matrix4x4.h"

#include "Runtime/Math/MathUtility.h"
#include "Runtime/Math/Matrix4x4Inverse.h"
#include "Runtime/Math/Quaternion.h"
#include "Tests/Runtime/Math/EigenOracle.h"

#include <gtest/gtest.h>

namespace
{
bool IsAllZero(const Matrix4x4f& m)
{
    // The comparison is exact: negative zero passes as zero, while a NaN makes the result false.
    for (float value : m.m_Data)
        if (value != 0.0f)
            return false;
    return true;
}

Matrix4x4f Filled(float value)
{
    Matrix4x4f m;
    for (float& element : m.m_Data)
        element = value;
    return m;
}
} // namespace

TEST(Matrix4x4, StorageIsColumnMajorWithTranslationInColumnThree)
{
    Matrix4x4f m;
    m.Get(1, 2) = 7.0f;
    // Row 1, column 2 is element 2 * 4 + 1 = 9.
    EXPECT_EQ(m.m_Data[2 * 4 + 1], 7.0f);
    m.SetTranslate(Vector3f(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(m.m_Data[12], 1.0f);
    EXPECT_EQ(m.m_Data[13], 2.0f);
    EXPECT_EQ(m.m_Data[14], 3.0f);
    // A point takes the translation, so (1, 1, 1) moves to (2, 3, 4). A vector is a direction and
    // stays the same.
    EXPECT_EQ(m.MultiplyPoint3(Vector3f(1.0f, 1.0f, 1.0f)), Vector3f(2.0f, 3.0f, 4.0f));
    EXPECT_EQ(m.MultiplyVector3(Vector3f(1.0f, 1.0f, 1.0f)), Vector3f(1.0f, 1.0f, 1.0f));

    Matrix4x4f t = m;
    t.Transpose();
    EXPECT_EQ(t.Get(3, 0), 1.0f);
    EXPECT_EQ(t.Get(0, 3), 0.0f);
}

TEST(Matrix4x4, TransformsMatchTheOracle)
{
    MathRandom random(3);
    for (int i = 0; i < 100; ++i)
    {
        // The scale may be negative or close to zero here, because the scaled matrix is not
        // inverted in this test.
        const Vector3f t = random.InCube(10.0f), s = random.InCube(3.0f), p = random.InCube(5.0f);
        const Quaternionf q = random.Rotation();
        Matrix4x4f trs;
        trs.SetTRS(t, q, s);
        // Read from the right: a point is scaled first, then rotated, then moved.
        const Eigen::Affine3f expected =
            Eigen::Translation3f(ToEigen(t)) * ToEigen(q) * Eigen::Scaling(ToEigen(s));
        ASSERT_TRUE(CompareApproximately(trs, FromEigen(expected.matrix()), 0.0001f));
        ASSERT_TRUE(CompareApproximately(trs.MultiplyPoint3(p),
                                         FromEigen(Eigen::Vector3f(expected * ToEigen(p))), 0.0005f));

        Matrix4x4f tr, trInverse;
        tr.SetTR(t, q);
        trInverse.SetTRInverse(t, q);
        ASSERT_TRUE(CompareApproximately(tr * trInverse, Matrix4x4f::identity, 0.0001f));
        ASSERT_TRUE(CompareApproximately(trInverse * tr, Matrix4x4f::identity, 0.0001f));

        Matrix4x4f product = trs;
        // The right operand is applied first: the result is trs * tr, so a point goes through tr
        // and then trs.
        product *= tr;
        ASSERT_TRUE(
            CompareApproximately(product, FromEigen(Eigen::Matrix4f(ToEigen(trs) * ToEigen(tr))), 0.0005f));
    }
}

TEST(Matrix4x4, InversesMatchTheOracle)
{
    MathRandom random(8);
    for (int i = 0; i < 100; ++i)
    {
        Matrix4x4f affine;
        // Each scale is at least 0.5 in size, which keeps the inverse accurate enough for the
        // tolerance. The y scale is negative, so mirrored matrices are covered too.
        affine.SetTRS(
            random.InCube(10.0f), random.Rotation(),
            Vector3f(random.Range(0.5f, 3.0f), random.Range(-3.0f, -0.5f), random.Range(0.5f, 3.0f)));
        const Matrix4x4f expectedAffine = FromEigen(Eigen::Matrix4f(ToEigen(affine).inverse()));
        Matrix4x4f inverse;
        ASSERT_TRUE(InvertMatrix4x4_General3D(affine, inverse));
        ASSERT_TRUE(CompareApproximately(inverse, expectedAffine, 0.0005f));
        ASSERT_TRUE(InvertMatrix4x4_Full(affine, inverse));
        ASSERT_TRUE(CompareApproximately(inverse, expectedAffine, 0.0005f));

        Matrix4x4f projective = affine;
        // A changed bottom row makes the matrix no longer affine, so from here on only the full
        // inverse is used.
        projective.Get(3, 0) = random.Range(-1.0f, 1.0f);
        projective.Get(3, 2) = random.Range(-1.0f, 1.0f);
        const Eigen::Matrix4f oracle = ToEigen(projective);
        // Close to a zero determinant, rounding errors grow past the tolerance, so such draws are
        // skipped.
        if (std::fabs(oracle.determinant()) < 0.01f)
            continue;
        ASSERT_TRUE(InvertMatrix4x4_Full(projective, inverse));
        ASSERT_TRUE(CompareApproximately(inverse * projective, Matrix4x4f::identity, 0.0005f));
    }

    // Both may write over their input.
    Matrix4x4f inPlace;
    inPlace.SetTRS(Vector3f(1.0f, 2.0f, 3.0f), AxisAngleToQuaternion(Vector3f::yAxis, 0.4f),
                   Vector3f(2.0f, 2.0f, 2.0f));
    const Matrix4x4f original = inPlace;
    ASSERT_TRUE(InvertMatrix4x4_General3D(inPlace, inPlace));
    EXPECT_TRUE(CompareApproximately(inPlace * original, Matrix4x4f::identity, 0.0001f));
    // The matrix already holds its inverse at this point, so inverting it once more must bring
    // back the original.
    ASSERT_TRUE(inPlace.Invert_Full());
    EXPECT_TRUE(CompareApproximately(inPlace, original, 0.0001f));
}

// The full inverse used to leave its output undefined for a singular matrix; both now give zeros.
TEST(Matrix4x4, SingularMatricesGiveFalseAndZeros)
{
    Matrix4x4f zeroAxis;
    zeroAxis.SetScale(Vector3f(1.0f, 0.0f, 2.0f));
    Matrix4x4f zeroColumn = Filled(1.0f);
    // Columns 0, 2 and 3 become (1, 2, 3, 4), (0, 1, 4, 9) and (1, 1, 1, 1), which are
    // independent. The zero column alone makes the matrix singular.
    for (int r = 0; r < 4; ++r)
    {
        zeroColumn.Get(r, 1) = 0.0f;
        zeroColumn.Get(r, 0) = float(r + 1);
        zeroColumn.Get(r, 2) = float(r * r);
    }
    const Matrix4x4f singular[] = {zeroAxis, zeroColumn, Filled(0.0f)};
    for (const Matrix4x4f& m : singular)
    {
        // Filled with 5 so that any element the failing call does not write would show.
        Matrix4x4f out = Filled(5.0f);
        EXPECT_FALSE(InvertMatrix4x4_Full(m, out));
        EXPECT_TRUE(IsAllZero(out));
    }

    // No axis is zero here, so the matrix can only be refused for how small its determinant is.
    Matrix4x4f tinyScale;
    tinyScale.SetScale(Vector3f(0.00001f, 0.00001f, 0.001f)); // determinant 1e-13, square below 1e-25
    // The matrix with the zero column is left out: its bottom row is 4, 0, 9, 1, which is not that
    // of an affine matrix.
    const Matrix4x4f affineSingular[] = {zeroAxis, tinyScale};
    for (const Matrix4x4f& m : affineSingular)
    {
        Matrix4x4f out = Filled(5.0f);
        EXPECT_FALSE(InvertMatrix4x4_General3D(m, out));
        EXPECT_TRUE(IsAllZero(out));
    }
}

TEST(Matrix4x4, ComputeTransformType)
{
    // A tilted axis spreads the scale over several elements, so the type cannot be read from the
    // diagonal alone.
    const Quaternionf q = AxisAngleToQuaternion(Normalize(Vector3f(1.0f, 2.0f, 0.5f)), 1.1f);
    struct Case
    {
        Vector3f scale;
        TransformType expected;
    };
    // A mirrored axis of equal length still counts as uniform scale. Three zero axes are equal as
    // well, yet the expected type is non-uniform.
    const Case cases[] = {
        {Vector3f(1.0f, 1.0f, 1.0f), kTransformTypeNoScale},
        {Vector3f(2.0f, 2.0f, 2.0f), kTransformTypeUniformScale},
        {Vector3f(-2.0f, 2.0f, 2.0f), kTransformTypeUniformScale},
        {Vector3f(1.0f, 2.0f, 1.0f), kTransformTypeNonUniformScale},
        {Vector3f(1.0f, 0.0f, 1.0f), kTransformTypeNonUniformScale},
        {Vector3f(0.0f, 0.0f, 0.0f), kTransformTypeNonUniformScale},
    };
    for (const Case& c : cases)
    {
        Matrix4x4f m;
        m.SetTRS(Vector3f(3.0f, 4.0f, 5.0f), q, c.scale);
        EXPECT_EQ(ComputeTransformType(m, 0.00001f), c.expected)
            << c.scale.x << " " << c.scale.y << " " << c.scale.z;
    }
}

TEST(Matrix4x4, ProjectionsMapTheirPlanesToClipDepth)
{
    const float zNear = 0.3f, zFar = 100.0f;
    Matrix4x4f perspective;
    perspective.SetPerspective(60.0f, 16.0f / 9.0f, zNear, zFar);
    // The field of view is vertical, so half of 60 degrees gives a cotangent of about 1.732 for y.
    // Dividing by the aspect of 16/9 leaves about 0.974 for x.
    const float cotangent = 1.0f / std::tan(Deg2Rad(30.0f));
    EXPECT_NEAR(perspective.Get(0, 0), cotangent * 9.0f / 16.0f, 0.00001f);
    EXPECT_NEAR(perspective.Get(1, 1), cotangent, 0.00001f);
    // With -1 here and 0 beside it, w becomes -z, which is positive for points in front of the
    // camera.
    EXPECT_EQ(perspective.Get(3, 2), -1.0f);
    EXPECT_EQ(perspective.Get(3, 3), 0.0f);

    Matrix4x4f cotan;
    cotan.SetPerspectiveCotan(cotangent, zNear, zFar);
    // There is no aspect parameter, so x gets the bare cotangent. The depth terms must equal those
    // of the perspective above exactly.
    EXPECT_NEAR(cotan.Get(0, 0), cotangent, 0.00001f);
    EXPECT_EQ(cotan.Get(2, 2), perspective.Get(2, 2));

    Matrix4x4f frustum, ortho;
    frustum.SetFrustum(-0.2f, 0.4f, -0.1f, 0.3f, zNear, zFar);
    ortho.SetOrtho(-4.0f, 2.0f, -1.0f, 3.0f, zNear, zFar);
    for (const Matrix4x4f* m : {&perspective, &frustum, &ortho})
    {
        Vector3f clip;
        // The view looks along -Z, so the near plane lies at z = -0.3. After the division by w,
        // depth runs from -1 at the near plane to 1 at the far plane.
        ASSERT_TRUE(m->PerspectiveMultiplyPoint3(Vector3f(0.0f, 0.0f, -zNear), clip));
        EXPECT_NEAR(clip.z, -1.0f, 0.0001f);
        ASSERT_TRUE(m->PerspectiveMultiplyPoint3(Vector3f(0.0f, 0.0f, -zFar), clip));
        EXPECT_NEAR(clip.z, 1.0f, 0.0001f);
    }
    // Frustum and ortho corners land on the clip cube's corners.
    Vector3f clip;
    ASSERT_TRUE(frustum.PerspectiveMultiplyPoint3(Vector3f(0.4f, -0.1f, -zNear), clip));
    EXPECT_TRUE(CompareApproximately(clip, Vector3f(1.0f, -1.0f, -1.0f), 0.0001f));
    ASSERT_TRUE(ortho.PerspectiveMultiplyPoint3(Vector3f(-4.0f, 3.0f, -zFar), clip));
    EXPECT_TRUE(CompareApproximately(clip, Vector3f(-1.0f, 1.0f, 1.0f), 0.0001f));
    // At z = 0 this projection gives w = 0, so there is nothing to divide by and the call returns
    // false.
    EXPECT_FALSE(perspective.PerspectiveMultiplyPoint3(Vector3f(1.0f, 1.0f, 0.0f), clip));
}

TEST(Matrix4x4, AdjustDepthRangeKeepsTheExtents)
{
    Matrix4x4f ortho, expected;
    ortho.SetOrtho(-4.0f, 2.0f, -1.0f, 3.0f, 0.1f, 10.0f);
    // An orthographic matrix has no field of view, so the 60 degrees must not affect the result.
    ortho.AdjustDepthRange(60.0f, 1.0f, 50.0f);
    expected.SetOrtho(-4.0f, 2.0f, -1.0f, 3.0f, 1.0f, 50.0f);
    EXPECT_TRUE(CompareApproximately(ortho, expected, 0.00001f));

    // An off-centre perspective keeps its shape: the extents scale with the new near plane.
    Matrix4x4f frustum;
    frustum.SetFrustum(-0.2f, 0.4f, -0.1f, 0.3f, 0.5f, 10.0f);
    frustum.AdjustDepthRange(60.0f, 2.0f, 500.0f);
    // The near plane moves from 0.5 to 2, a factor of 4, so -0.2, 0.4, -0.1 and 0.3 become -0.8,
    // 1.6, -0.4 and 1.2.
    expected.SetFrustum(-0.8f, 1.6f, -0.4f, 1.2f, 2.0f, 500.0f);
    EXPECT_TRUE(CompareApproximately(frustum, expected, 0.00001f));

    Matrix4x4f perspective;
    perspective.SetPerspective(45.0f, 1.5f, 0.3f, 100.0f);
    perspective.AdjustDepthRange(45.0f, 1.0f, 20.0f);
    expected.SetPerspective(45.0f, 1.5f, 1.0f, 20.0f);
    EXPECT_TRUE(CompareApproximately(perspective, expected, 0.00001f));
}
