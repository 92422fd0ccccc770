/*
 * Checks the ways to build a rotation in a Matrix3x3f: from an axis and angle, from one direction
 * to another, and from a viewing direction with an up vector. Random input is held against Eigen
 * or against what a rotation must do to its vectors. Opposite, equal, zero and parallel vectors
 * are written out by hand, since random draws would hardly hit them.
 */
#include "Runtime/Math/Matrix3x3.h"

#include "Runtime/Math/MathUtility.h"
#include "Tests/Runtime/Math/EigenOracle.h"

#include <gtest/gtest.h>

TEST(Matrix3x3, AxisAngleMatchesTheOracle)
{
    MathRandom random(21);
    for (int i = 0; i < 100; ++i)
    {
        const Vector3f axis = random.UnitVector();
        const float angle = random.Range(-6.0f, 6.0f);
        Matrix3x3f m;
        m.SetAxisAngle(axis, angle);
        const Eigen::Matrix3f expected = Eigen::AngleAxisf(angle, ToEigen(axis)).toRotationMatrix();
        ASSERT_TRUE(CompareApproximately(m, FromEigen(expected), 0.00001f));
    }
}

TEST(Matrix3x3, FromToRotation)
{
    MathRandom random(22);
    for (int i = 0; i < 100; ++i)
    {
        const Vector3f from = random.UnitVector(), to = random.UnitVector();
        Matrix3x3f m;
        m.SetFromToRotation(from, to);
        ASSERT_TRUE(CompareApproximately(m.MultiplyVector3(from), to, 0.0001f));
        // A matrix times its transpose is the identity only if its axes are perpendicular and of
        // unit length. The transpose is taken of a copy, so m on the left keeps its values.
        ASSERT_TRUE(CompareApproximately(m * Matrix3x3f(m).Transpose(), Matrix3x3f::identity, 0.0001f));
    }

    // Opposite vectors, including those where the first perpendicular candidate vanishes.
    const Vector3f opposites[] = {Vector3f::xAxis,
                                  -Vector3f::xAxis,
                                  Vector3f::yAxis,
                                  Vector3f::zAxis,
                                  Normalize(Vector3f(1.0f, 0.0005f, 0.0f)),
                                  Normalize(Vector3f(1.0f, 2.0f, 3.0f))};
    for (const Vector3f& from : opposites)
    {
        Matrix3x3f m;
        m.SetFromToRotation(from, -from);
        EXPECT_TRUE(CompareApproximately(m.MultiplyVector3(from), -from, 0.0001f)) << from.x << " " << from.y;
        // A half turn is its own inverse and a proper rotation.
        EXPECT_TRUE(CompareApproximately(m * m, Matrix3x3f::identity, 0.0001f));
    }

    Matrix3x3f m;
    // Zeroed first, so the identity has to come from the call. The tolerance of 0 asks for an
    // exact result.
    m.SetZero();
    m.SetFromToRotation(Vector3f::yAxis, Vector3f::yAxis);
    EXPECT_TRUE(CompareApproximately(m, Matrix3x3f::identity, 0.0f));
}

TEST(Matrix3x3, LookRotationToMatrix)
{
    Matrix3x3f m;
    m.SetZero();
    // On failure the output is still written: it becomes the identity, both for a zero forward
    // vector and for one parallel to up.
    EXPECT_FALSE(LookRotationToMatrix(Vector3f::zero, Vector3f::yAxis, &m));
    EXPECT_TRUE(CompareApproximately(m, Matrix3x3f::identity, 0.0f));
    m.SetZero();
    EXPECT_FALSE(LookRotationToMatrix(Vector3f(0.0f, 5.0f, 0.0f), Vector3f::yAxis, &m));
    EXPECT_TRUE(CompareApproximately(m, Matrix3x3f::identity, 0.0f));

    // Lengths 3 and 2 must not reach the result. Column 2 is the forward direction, column 1 is
    // up, and column 0 is up cross forward: Y cross X gives -Z.
    ASSERT_TRUE(LookRotationToMatrix(Vector3f(3.0f, 0.0f, 0.0f), Vector3f(0.0f, 2.0f, 0.0f), &m));
    EXPECT_TRUE(CompareApproximately(m.GetColumn(0), Vector3f(0.0f, 0.0f, -1.0f), 0.00001f));
    EXPECT_TRUE(CompareApproximately(m.GetColumn(1), Vector3f::yAxis, 0.00001f));
    EXPECT_TRUE(CompareApproximately(m.GetColumn(2), Vector3f::xAxis, 0.00001f));
}
