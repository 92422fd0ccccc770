/*
 * Checks quaternion products, matrix conversion, interpolation and the rotations built from
 * directions, mostly against Eigen. CompareApproximately takes q and -q as equal, so the checks
 * built on it compare rotations and not signs. Branches that random rotations seldom reach, such
 * as half turns, opposite vectors and vectors too short to normalize, have fixed inputs of their
 * own.
 */
#include "Runtime/Math/Quaternion.h"

#include "Runtime/Math/MathUtility.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Tests/Runtime/Math/EigenOracle.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(Quaternion, ProductAndRotationMatchTheOracle)
{
    MathRandom random(42);
    for (int i = 0; i < 200; ++i)
    {
        const Quaternionf a = random.Rotation(), b = random.Rotation();
        const Vector3f v = random.InCube(10.0f);
        ASSERT_TRUE(CompareApproximately(a * b, FromEigen(ToEigen(a) * ToEigen(b)), 0.00001f));
        ASSERT_TRUE(
            CompareApproximately(RotateVectorByQuat(a, v), FromEigen(ToEigen(a) * ToEigen(v)), 0.0001f));
        // a * b rotates by b first, then by a.
        ASSERT_TRUE(CompareApproximately(RotateVectorByQuat(a * b, v),
                                         RotateVectorByQuat(a, RotateVectorByQuat(b, v)), 0.0001f));

        Matrix3x3f m3;
        QuaternionToMatrix(a, m3);
        ASSERT_TRUE(
            CompareApproximately(m3, FromEigen(Eigen::Matrix3f(ToEigen(a).toRotationMatrix())), 0.00001f));
        Matrix4x4f m4;
        // Zeroed first, so the last row and column must also be written by the conversion. The
        // comparison allows no difference from the 3x3 result.
        m4.SetZero();
        QuaternionToMatrix(a, m4);
        ASSERT_TRUE(CompareApproximately(m4, Matrix4x4f(m3), 0.0f));

        Quaternionf back;
        // A matrix does not record the sign of its quaternion, so this may give -a, which the
        // comparison accepts.
        MatrixToQuaternion(m3, back);
        ASSERT_TRUE(CompareApproximately(back, a, 0.0001f));
    }
}

// Half turns have a non-positive trace, so each exercises the branch of one diagonal element.
TEST(Quaternion, MatrixToQuaternionHandlesHalfTurns)
{
    // The fourth axis makes the first two diagonal elements tie. The last has its largest part in
    // y and mixed signs.
    const Vector3f axes[] = {Vector3f::xAxis, Vector3f::yAxis, Vector3f::zAxis,
                             Normalize(Vector3f(1.0f, 1.0f, 0.0f)), Normalize(Vector3f(0.2f, -1.0f, 0.5f))};
    for (const Vector3f& axis : axes)
    {
        // The trace is 1 + 2 cos(angle): -1 for pi, about -0.60 for 2.5 and about -0.94 for -2.9.
        // At pi, w is close to 0, so the other parts cannot be found by dividing by it.
        for (float angle : {kPI, 2.5f, -2.9f})
        {
            const Quaternionf q = AxisAngleToQuaternion(axis, angle);
            Matrix3x3f m;
            QuaternionToMatrix(q, m);
            Quaternionf back;
            MatrixToQuaternion(m, back);
            EXPECT_TRUE(CompareApproximately(back, q, 0.0001f)) << axis.x << " " << axis.y << " " << axis.z;
        }
    }
}

TEST(Quaternion, SlerpBranches)
{
    // Without a sign flip, an even blend of q and -q would cancel to zero.
    const Quaternionf q = AxisAngleToQuaternion(Normalize(Vector3f(1.0f, 2.0f, 3.0f)), 0.7f);
    // The sign flip makes q and -q the same rotation, so every t gives q.
    for (float t : {0.0f, 0.3f, 0.5f, 1.0f})
        EXPECT_TRUE(CompareApproximately(Slerp(q, -q, t), q, 0.00001f)) << t;

    struct Case
    {
        float degreesApart;
        float tolerance; // the linear branch is only close to the true arc
    };
    // The dot product is the cosine of half the angle: about 0.87, 0.26, 0.97 and 0.999 for these
    // cases. At 5 degrees a straight blend lies so close to the arc that the tight tolerance still
    // holds.
    const Case cases[] = {{60.0f, 0.00001f}, {150.0f, 0.00001f}, {30.0f, 0.001f}, {5.0f, 0.00001f}};
    for (const Case& c : cases)
    {
        const Quaternionf a = AxisAngleToQuaternion(Vector3f::yAxis, 0.2f);
        // The extra turn is multiplied onto a, so the two are exactly that many degrees apart
        // whatever a is.
        const Quaternionf b =
            a * AxisAngleToQuaternion(Normalize(Vector3f(1.0f, 0.0f, 1.0f)), Deg2Rad(c.degreesApart));
        for (float t : {0.0f, 0.25f, 0.5f, 1.0f})
        {
            const Quaternionf result = Slerp(a, b, t);
            // The result must have unit length on the linear branch too, where a plain blend would
            // come out shorter.
            EXPECT_NEAR(Magnitude(result), 1.0f, 0.00001f);
            EXPECT_TRUE(CompareApproximately(result, FromEigen(ToEigen(a).slerp(t, ToEigen(b))), c.tolerance))
                << c.degreesApart << " degrees, t " << t;
        }
    }
}

TEST(Quaternion, AngularDistanceNormalizeSafeAndCompare)
{
    const Quaternionf a = AxisAngleToQuaternion(Vector3f::zAxis, 0.5f);
    const Quaternionf b = AxisAngleToQuaternion(Vector3f::zAxis, 1.25f);
    EXPECT_NEAR(AngularDistance(a, b), 0.75f, 0.00001f);
    // Negating b keeps its rotation. If the sign of the dot product were kept, the distance would
    // be 2 pi - 0.75, about 5.53.
    EXPECT_NEAR(AngularDistance(a, -b), 0.75f, 0.00001f);
    // A dot product rounded just above 1 must give 0, not the NaN of acos.
    const Quaternionf slightlyLong(0.0f, 0.0f, 0.0f, 1.0000001f);
    EXPECT_EQ(AngularDistance(slightlyLong, slightlyLong), 0.0f);

    EXPECT_EQ(NormalizeSafe(Quaternionf(0.0f, 0.0f, 0.0f, 0.0f)), Quaternionf::identity);
    // A length of 0.000001 is too short to give a direction and is treated like zero.
    EXPECT_EQ(NormalizeSafe(Quaternionf(0.0f, 0.0f, 0.000001f, 0.0f)), Quaternionf::identity);
    EXPECT_TRUE(
        CompareApproximately(NormalizeSafe(Quaternionf(0.0f, 2.0f, 0.0f, 0.0f)), Quaternionf(0, 1, 0, 0)));

    EXPECT_TRUE(CompareApproximately(a, -a, 0.00001f));
    EXPECT_FALSE(CompareApproximately(a, b, 0.00001f));
}

TEST(Quaternion, LookRotationToQuaternion)
{
    // Not the identity, so a failing call that wrote a default would be noticed.
    // LookRotationToMatrix differs: it writes the identity when it fails.
    const Quaternionf untouched(0.1f, 0.2f, 0.3f, 0.9f);
    struct Failure
    {
        Vector3f forward, up;
    };
    // Forward is zero, too short, parallel to up or opposite to it, and in the last case up itself
    // is zero.
    const Failure failures[] = {{Vector3f::zero, Vector3f::yAxis},
                                {Vector3f(0.0f, 0.000001f, 0.0f), Vector3f::yAxis},
                                {Vector3f::yAxis, Vector3f::yAxis},
                                {Vector3f(0.0f, -3.0f, 0.0f), Vector3f::yAxis},
                                {Vector3f::zAxis, Vector3f::zero}};
    for (const Failure& f : failures)
    {
        Quaternionf q = untouched;
        EXPECT_FALSE(LookRotationToQuaternion(f.forward, f.up, &q));
        EXPECT_EQ(q, untouched);
    }

    Quaternionf q = untouched;
    EXPECT_TRUE(LookRotationToQuaternion(Vector3f::zAxis, Vector3f::yAxis, &q));
    EXPECT_TRUE(CompareApproximately(q, Quaternionf::identity, 0.00001f));

    // Forward maps +Z onto the forward direction and keeps +Y in the plane of up and forward.
    MathRandom random(5);
    for (int i = 0; i < 50; ++i)
    {
        const Vector3f forward = random.InCube(5.0f), up = random.UnitVector();
        ASSERT_TRUE(LookRotationToQuaternion(forward, up, &q));
        EXPECT_TRUE(
            CompareApproximately(RotateVectorByQuat(q, Vector3f::zAxis), Normalize(forward), 0.0001f));
        const Vector3f rotatedUp = RotateVectorByQuat(q, Vector3f::yAxis);
        // Up cross forward is the normal of their plane, so a dot product of 0 puts the rotated Y
        // axis in that plane. The next check picks the side that up is on.
        EXPECT_NEAR(Dot(rotatedUp, Normalize(Cross(up, forward))), 0.0f, 0.0001f);
        EXPECT_GT(Dot(rotatedUp, up), 0.0f);
    }
}

TEST(Quaternion, FromToRotation)
{
    // A zero or very short vector on either side has no direction, and the result is then the
    // identity.
    EXPECT_EQ(FromToQuaternionSafe(Vector3f::zero, Vector3f::xAxis), Quaternionf::identity);
    EXPECT_EQ(FromToQuaternionSafe(Vector3f::yAxis, Vector3f(0.0f, 0.000001f, 0.0f)), Quaternionf::identity);

    // Opposite vectors: a half turn about an axis perpendicular to the first.
    const Quaternionf halfTurn = FromToQuaternion(Vector3f::xAxis, -Vector3f::xAxis);
    // Half of 180 degrees is 90, so w = cos(90 degrees) = 0. An x part of 0 makes the axis
    // perpendicular to X, but which perpendicular axis is used stays open.
    EXPECT_NEAR(std::fabs(halfTurn.w), 0.0f, 0.00001f);
    EXPECT_NEAR(halfTurn.x, 0.0f, 0.00001f);
    EXPECT_TRUE(
        CompareApproximately(RotateVectorByQuat(halfTurn, Vector3f::xAxis), -Vector3f::xAxis, 0.0001f));

    MathRandom random(11);
    for (int i = 0; i < 100; ++i)
    {
        // These vectors are not of unit length, and the result must be a unit quaternion all the
        // same.
        const Vector3f from = random.InCube(4.0f), to = random.InCube(4.0f);
        const Quaternionf q = FromToQuaternionSafe(from, to);
        EXPECT_NEAR(Magnitude(q), 1.0f, 0.0001f);
        EXPECT_TRUE(CompareApproximately(RotateVectorByQuat(q, Normalize(from)), Normalize(to), 0.0001f));
        const Quaternionf expected =
            FromEigen(Eigen::Quaternionf::FromTwoVectors(ToEigen(from), ToEigen(to)));
        // Many rotations take one direction to another. Eigen gives the shortest one, so this also
        // rules out an added twist about the target.
        EXPECT_TRUE(CompareApproximately(q, expected, 0.0001f));
    }
}
