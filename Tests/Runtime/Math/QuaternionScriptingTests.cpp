/*
 * Checks what the scripting entry points add to the plain quaternion functions: a fixed Euler
 * order, clamping in Slerp, and a result for look directions that have no basis. A forward vector
 * parallel to up falls back to another rotation without failing, while a zero one logs a message
 * and gives the identity.
 */
#include "Runtime/Math/QuaternionScripting.h"

#include "Runtime/Math/EulerConversion.h"
#include "Runtime/Math/MathUtility.h"

#include <gtest/gtest.h>

#include <string>

TEST(QuaternionScripting, EulerEntryUsesTheDefaultOrder)
{
    const Vector3f radians(0.3f, -0.8f, 1.9f);
    EXPECT_EQ(QuaternionScripting::EulerToQuaternion(radians), EulerToQuaternion(radians, math::kOrderZXY));
}

TEST(QuaternionScripting, SlerpClampsAndSlerpUnclampedExtrapolates)
{
    const Quaternionf a = AxisAngleToQuaternion(Vector3f::yAxis, 0.0f);
    const Quaternionf b = AxisAngleToQuaternion(Vector3f::yAxis, 1.0f);
    // Past either end the result stays at that end: t = 2 gives b and t = -1 gives a.
    EXPECT_TRUE(CompareApproximately(QuaternionScripting::Slerp(a, b, 2.0f), b, 0.00001f));
    EXPECT_TRUE(CompareApproximately(QuaternionScripting::Slerp(a, b, -1.0f), a, 0.00001f));
    // From 0 to 1 radian about Y, t = 2 carries on at the same rate and reaches 2 radians.
    EXPECT_TRUE(CompareApproximately(QuaternionScripting::SlerpUnclamped(a, b, 2.0f),
                                     AxisAngleToQuaternion(Vector3f::yAxis, 2.0f), 0.00001f));
}

TEST(QuaternionScripting, LookRotationFallsBackToTheFromToRotation)
{
    // Forward parallel to up has no basis; the rotation taking +Z to forward is used instead.
    const Quaternionf q = QuaternionScripting::LookRotation(Vector3f(0.0f, 2.0f, 0.0f), Vector3f::yAxis);
    // Forward has length 2 but the expected rotation uses the unit axis, so the length must not
    // matter.
    EXPECT_TRUE(CompareApproximately(q, FromToQuaternion(Vector3f::zAxis, Vector3f::yAxis), 0.00001f));
    EXPECT_TRUE(CompareApproximately(RotateVectorByQuat(q, Vector3f::zAxis), Vector3f::yAxis, 0.0001f));

    EXPECT_TRUE(CompareApproximately(QuaternionScripting::LookRotation(Vector3f::zAxis, Vector3f::yAxis),
                                     Quaternionf::identity, 0.00001f));
}

TEST(QuaternionScripting, LookRotationOfZeroLogsAndGivesTheIdentity)
{
    // The console is wherever the logger prints; either stream will do.
    testing::internal::CaptureStdout();
    // Both captures have to be running before the call, and reading each one back also ends it.
    testing::internal::CaptureStderr();
    const Quaternionf q = QuaternionScripting::LookRotation(Vector3f::zero, Vector3f::yAxis);
    const std::string output =
        testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
    EXPECT_EQ(q, Quaternionf::identity);
    EXPECT_NE(output.find("Look rotation viewing vector is zero"), std::string::npos) << output;
}
