/*
 * Compares vector operations on two, three and four components with results worked out by hand.
 * Results that a float holds exactly are compared with ==, while results that pass through square
 * roots or trigonometry get a tolerance. Where the answer is not unique, such as the turn between
 * opposite vectors, the tests check length and right angle instead of fixed components. The tests
 * share no state and can run in any order.
 */
#include "Runtime/Math/Vector3.h"

#include "Runtime/Math/MathUtility.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector4.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(Vector, Arithmetic)
{
    const Vector3f a(1.0f, 2.0f, 3.0f), b(-4.0f, 0.5f, 2.0f);
    EXPECT_EQ(a + b, Vector3f(-3.0f, 2.5f, 5.0f));
    EXPECT_EQ(a - b, Vector3f(5.0f, 1.5f, 1.0f));
    EXPECT_EQ(a * 2.0f, Vector3f(2.0f, 4.0f, 6.0f));
    // 1 * -4 + 2 * 0.5 + 3 * 2 = -4 + 1 + 6 = 3.
    EXPECT_EQ(Dot(a, b), 3.0f);
    // The order of the operands sets the sign: y cross x would give -z.
    EXPECT_EQ(Cross(Vector3f::xAxis, Vector3f::yAxis), Vector3f::zAxis);
    EXPECT_EQ(SqrMagnitude(a), 14.0f);
    EXPECT_FLOAT_EQ(Magnitude(Normalize(b)), 1.0f);
    EXPECT_EQ(NormalizeSafe(Vector3f(0.0f, 0.000001f, 0.0f), Vector3f::yAxis), Vector3f::yAxis);
    EXPECT_EQ(Lerp(a, b, 0.5f), Vector3f(-1.5f, 1.25f, 2.5f));
    // b is smaller than a in each component, so min gives the whole of b and max the whole of a.
    EXPECT_EQ(min(a, b), Vector3f(-4.0f, 0.5f, 2.0f));
    EXPECT_EQ(max(a, b), Vector3f(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(clamp(5, 0, 3), 3);
    EXPECT_EQ(clamp01(-0.5f), 0.0f);
    // The default tolerance has to lie between these two offsets: 1e-6 in one component still
    // counts as equal, 1e-4 does not.
    EXPECT_TRUE(CompareApproximately(a, a + Vector3f(0.000001f, 0.0f, 0.0f)));
    EXPECT_FALSE(CompareApproximately(a, a + Vector3f(0.0001f, 0.0f, 0.0f)));

    EXPECT_EQ(Dot(Vector2f(1.0f, 2.0f), Vector2f(3.0f, 4.0f)), 11.0f);
    EXPECT_EQ(Vector4f(1.0f, 2.0f, 3.0f, 4.0f) * 0.5f, Vector4f(0.5f, 1.0f, 1.5f, 2.0f));
    EXPECT_EQ(Dot(Vector4f(1.0f, 2.0f, 3.0f, 4.0f), Vector4f::one), 10.0f);
}

TEST(Vector, MoveTowards)
{
    struct Case
    {
        Vector3f current, target;
        float step;
        Vector3f expected;
    };
    // A step of 3 towards a target 10 away stops at 3, while a step of 20 lands on the target
    // instead of passing it. The last row has no distance to cover, so dividing by the distance
    // would give NaN and fail the comparison.
    const Case cases[] = {
        {Vector3f::zero, Vector3f(10.0f, 0.0f, 0.0f), 3.0f, Vector3f(3.0f, 0.0f, 0.0f)},
        {Vector3f::zero, Vector3f(10.0f, 0.0f, 0.0f), 20.0f, Vector3f(10.0f, 0.0f, 0.0f)},
        {Vector3f(1.0f, 1.0f, 1.0f), Vector3f(1.0f, 1.0f, 4.0f), 1.5f, Vector3f(1.0f, 1.0f, 2.5f)},
        {Vector3f::one, Vector3f::one, 0.0f, Vector3f::one},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(CompareApproximately(MoveTowards(c.current, c.target, c.step), c.expected, 0.00001f));
}

TEST(Vector, RotateTowards)
{
    // The angle step and the length step are limited separately.
    Vector3f result =
        RotateTowards(Vector3f(2.0f, 0.0f, 0.0f), Vector3f(0.0f, 5.0f, 0.0f), Deg2Rad(30.0f), 1.0f);
    // The gap of 90 degrees is cut to 30, and the growth in length from 2 to 5 is cut to 1, which
    // leaves the unit direction at 30 degrees times 3.
    EXPECT_TRUE(CompareApproximately(
        result, Vector3f(std::cos(Deg2Rad(30.0f)), std::sin(Deg2Rad(30.0f)), 0.0f) * 3.0f, 0.0001f));
    // Both limits exceed what is needed (90 degrees and a length change of 1), so the result must
    // be the target without overshoot.
    result = RotateTowards(Vector3f(2.0f, 0.0f, 0.0f), Vector3f(0.0f, 1.0f, 0.0f), kPI, 10.0f);
    EXPECT_TRUE(CompareApproximately(result, Vector3f(0.0f, 1.0f, 0.0f), 0.0001f));

    // Opposite vectors turn by the full step about some perpendicular axis.
    result = RotateTowards(Vector3f::xAxis, -Vector3f::xAxis, Deg2Rad(90.0f), 0.0f);
    // The axis is free here, so the test checks what holds for each choice: a quarter turn is
    // perpendicular to the start and keeps length 1.
    EXPECT_NEAR(Dot(result, Vector3f::xAxis), 0.0f, 0.0001f);
    EXPECT_NEAR(Magnitude(result), 1.0f, 0.0001f);

    // Parallel or zero vectors only move in a straight line.
    EXPECT_TRUE(CompareApproximately(RotateTowards(Vector3f::xAxis, Vector3f(5.0f, 0.0f, 0.0f), 1.0f, 2.0f),
                                     Vector3f(3.0f, 0.0f, 0.0f), 0.0001f));
    EXPECT_TRUE(CompareApproximately(RotateTowards(Vector3f::zero, Vector3f(0.0f, 4.0f, 0.0f), 1.0f, 1.0f),
                                     Vector3f(0.0f, 1.0f, 0.0f), 0.0001f));
}

TEST(Vector, Slerp)
{
    const float halfSqrt2 = std::sqrt(0.5f);
    struct Case
    {
        Vector3f a, b;
        float t;
        Vector3f expected;
    };
    // Direction and length are interpolated apart: lengths 2 and 4 at t = 0.5 give 3 along the
    // diagonal. Parallel vectors and a zero start have no arc, so they reduce to a straight blend,
    // such as 0.25 * 4 = 1.
    const Case cases[] = {
        {Vector3f::xAxis, Vector3f::yAxis, 0.5f, Vector3f(halfSqrt2, halfSqrt2, 0.0f)},
        {Vector3f(2.0f, 0.0f, 0.0f), Vector3f(0.0f, 4.0f, 0.0f), 0.5f,
         Vector3f(halfSqrt2, halfSqrt2, 0.0f) * 3.0f},
        {Vector3f(2.0f, 0.0f, 0.0f), Vector3f(6.0f, 0.0f, 0.0f), 0.5f, Vector3f(4.0f, 0.0f, 0.0f)},
        {Vector3f::zero, Vector3f(0.0f, 4.0f, 0.0f), 0.25f, Vector3f(0.0f, 1.0f, 0.0f)},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(CompareApproximately(Slerp(c.a, c.b, c.t), c.expected, 0.0001f));

    // Opposite vectors go half way round at t = 0.5, perpendicular to both.
    const Vector3f halfway = Slerp(Vector3f::zAxis, -Vector3f::zAxis, 0.5f);
    EXPECT_NEAR(Dot(halfway, Vector3f::zAxis), 0.0f, 0.0001f);
    EXPECT_NEAR(Magnitude(halfway), 1.0f, 0.0001f);
}

TEST(Vector, OrthoNormalize)
{
    // 1e-30 is not zero, but its square underflows to zero in a float, so a length taken from the
    // squares is lost.
    const Vector3f inputs[] = {Vector3f::xAxis,
                               Vector3f::zAxis,
                               Vector3f(0.3f, -0.2f, 0.9f),
                               Vector3f(1.0f, 2.0f, -0.5f),
                               Vector3f(0.0f, 0.0f, -5.0f),
                               Vector3f(0.0f, 0.0f, 1e-30f),
                               Vector3f::zero};
    for (const Vector3f& n : inputs)
    {
        // A zero vector used to give NaN; any unit vector is perpendicular to it.
        const Vector3f perpendicular = OrthoNormalVectorFast(n);
        EXPECT_NEAR(Magnitude(perpendicular), 1.0f, 0.00001f) << n.x << " " << n.y << " " << n.z;
        EXPECT_NEAR(Dot(perpendicular, n), 0.0f, 0.00001f);
    }

    // b loses its part along a, (1, 0, 0), and the remaining (0, 2, 0) is scaled to the y axis.
    Vector3f a(3.0f, 0.0f, 0.0f), b(1.0f, 2.0f, 0.0f);
    OrthoNormalize(&a, &b);
    EXPECT_TRUE(CompareApproximately(a, Vector3f::xAxis));
    EXPECT_TRUE(CompareApproximately(b, Vector3f::yAxis));

    // The zero vector is replaced by the x axis, to which b is parallel. Nothing of b is left
    // after the projection, so some other perpendicular has to be chosen, and just its length and
    // angle are checked.
    a = Vector3f::zero;
    b = Vector3f(2.0f, 0.0f, 0.0f);
    OrthoNormalize(&a, &b);
    EXPECT_EQ(a, Vector3f::xAxis);
    EXPECT_NEAR(Magnitude(b), 1.0f, 0.00001f);
    EXPECT_NEAR(Dot(a, b), 0.0f, 0.00001f);
}
