/*
 * Converts random and hand-picked Euler angles, in radians, to quaternions and matrices and
 * compares them with rotations built by Eigen. Where the angles are unique, QuaternionToEuler must
 * also give them back. OrderAxes turns a rotation order into axis indices, so ranges are set by
 * position in the order rather than by x, y or z. Gimbal lock needs its own test, because there
 * only the rotation survives the round trip and not the three angles.
 */
#include "Runtime/Math/EulerConversion.h"

#include "Runtime/Math/MathUtility.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Tests/Runtime/Math/EigenOracle.h"

#include <gtest/gtest.h>

namespace
{
const math::RotationOrder kAllOrders[] = {math::kOrderXYZ, math::kOrderXZY, math::kOrderYZX,
                                          math::kOrderYXZ, math::kOrderZXY, math::kOrderZYX};

// Angles with the second axis well away from ±90 degrees, where the conversion is unique.
Vector3f RandomUnlockedAngles(MathRandom& random, math::RotationOrder order)
{
    int axes[3];
    OrderAxes(order, axes);
    Vector3f angles;
    angles[axes[0]] = random.Range(-3.1f, 3.1f);
    // The limit of 1.45 radians is about 83 degrees. The outer axes stop at 3.1, just short of pi,
    // so an angle cannot come back shifted by a full turn.
    angles[axes[1]] = random.Range(-1.45f, 1.45f);
    angles[axes[2]] = random.Range(-3.1f, 3.1f);
    return angles;
}
} // namespace

TEST(EulerConversion, EveryOrderMatchesTheOracleAndConvertsBack)
{
    MathRandom random(1234);
    for (math::RotationOrder order : kAllOrders)
    {
        for (int i = 0; i < 200; ++i)
        {
            const Vector3f angles = RandomUnlockedAngles(random, order);
            const Quaternionf q = EulerToQuaternion(angles, order);
            const Quaternionf expected = FromEigen(EigenEulerRotation(angles, order));
            ASSERT_TRUE(CompareApproximately(q, expected, 0.00001f)) << "order " << order;

            const Vector3f back = QuaternionToEuler(q, order);
            // The angles can be compared one by one only because of the limited ranges above. The
            // tolerance is wider than for the quaternion since a small error grows as the second
            // axis nears 90 degrees.
            ASSERT_TRUE(CompareApproximately(back, angles, 0.0005f))
                << "order " << order << " angles " << angles.x << " " << angles.y << " " << angles.z
                << " got " << back.x << " " << back.y << " " << back.z;
        }
    }
}

TEST(EulerConversion, DefaultOrderTwentyDegreesAboutY)
{
    const Quaternionf q = EulerToQuaternion(Vector3f(0.0f, Deg2Rad(20.0f), 0.0f), math::kOrderZXY);
    // A quaternion holds the half angle: sin(10 degrees) = 0.1736482 in y and cos(10 degrees) =
    // 0.9848077 in w. Twenty degrees is 0.34906587 radians on the way back.
    EXPECT_TRUE(CompareApproximately(q, Quaternionf(0.0f, 0.1736482f, 0.0f, 0.9848077f), 0.000001f));
    const Vector3f back = QuaternionToEuler(q, math::kOrderZXY);
    EXPECT_NEAR(back.x, 0.0f, 0.000001f);
    EXPECT_NEAR(back.y, 0.34906587f, 0.000001f);
    EXPECT_NEAR(back.z, 0.0f, 0.000001f);
}

TEST(EulerConversion, EulerToMatrixIsTheDefaultOrderRotation)
{
    MathRandom random(99);
    for (int i = 0; i < 100; ++i)
    {
        // The second axis may come near 90 degrees here, because nothing is converted back to
        // angles.
        const Vector3f angles = random.InCube(3.1f);
        Matrix3x3f m;
        EulerToMatrix(angles, m);
        const Matrix3x3f expected = FromEigen(EigenEulerRotation(angles, math::kOrderZXY).toRotationMatrix());
        ASSERT_TRUE(CompareApproximately(m, expected, 0.00001f));
    }
}

// At ±90 degrees on the second axis the first angle is 0 and the third takes the rest of the rotation.
TEST(EulerConversion, GimbalLockFoldsTheFirstAxisIntoTheLast)
{
    MathRandom random(7);
    for (math::RotationOrder order : kAllOrders)
    {
        int axes[3];
        OrderAxes(order, axes);
        for (float second : {kPI * 0.5f, -kPI * 0.5f})
        {
            for (int i = 0; i < 20; ++i)
            {
                Vector3f angles;
                angles[axes[0]] = random.Range(-1.5f, 1.5f);
                angles[axes[1]] = second;
                angles[axes[2]] = random.Range(-1.5f, 1.5f);
                const Quaternionf q = EulerToQuaternion(angles, order);
                // The input angles cannot be recovered here, so the result is turned into a
                // quaternion again and the two rotations are compared. The first angle must be
                // exactly 0, not just close to it.
                const Vector3f back = QuaternionToEuler(q, order);
                ASSERT_EQ(back[axes[0]], 0.0f) << "order " << order;
                ASSERT_NEAR(back[axes[1]], second, 0.002f) << "order " << order;
                // asin of a float this close to 1 is good to about 0.0005 radians.
                ASSERT_TRUE(CompareApproximately(EulerToQuaternion(back, order), q, 0.0005f))
                    << "order " << order << " second " << second;
            }
        }
    }

    // Default order at Euler x = -90 degrees: y and z turn about the same line and add up.
    const Vector3f locked(-kPI * 0.5f, Deg2Rad(30.0f), Deg2Rad(20.0f));
    // The 20 degrees of z move into y, giving 30 + 20 = 50, and z comes back as 0. At +90 degrees
    // the two would subtract instead.
    const Vector3f back = QuaternionToEuler(EulerToQuaternion(locked, math::kOrderZXY), math::kOrderZXY);
    EXPECT_NEAR(back.x, -kPI * 0.5f, 0.002f);
    EXPECT_NEAR(back.y, Deg2Rad(50.0f), 0.0001f);
    EXPECT_EQ(back.z, 0.0f);
}

TEST(EulerConversion, UnknownOrderLeavesTheQuaternionAlone)
{
    // The starting value is not of unit length, so a rotation written over it would show.
    // QuaternionToEuler has no output to leave alone and returns zero angles for an unknown order.
    Quaternionf q(0.1f, 0.2f, 0.3f, 0.4f);
    EulerToQuaternion(Vector3f(1.0f, 2.0f, 3.0f), static_cast<math::RotationOrder>(6), q);
    EXPECT_EQ(q, Quaternionf(0.1f, 0.2f, 0.3f, 0.4f));
    EXPECT_EQ(QuaternionToEuler(Quaternionf::identity, static_cast<math::RotationOrder>(-1)), Vector3f::zero);
}
