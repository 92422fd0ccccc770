/*
 * Checks colour conversion and arithmetic, then boxes and rectangles, against values worked out by
 * hand.
 */
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/ColorRGBA32.h"
#include "Runtime/Math/ColorRGBAf.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Rect.h"

#include <gtest/gtest.h>

TEST(Colour, ConversionsClampAndRound)
{
    // 0.5 * 255 is 127.5 and rounds up to 128, while 2.0 is clamped to 255.
    EXPECT_EQ(ColorRGBA32(ColorRGBAf(0.0f, 1.0f, 0.5f, 2.0f)), ColorRGBA32(0, 255, 128, 255));
    EXPECT_EQ(ColorRGBA32(ColorRGBAf(-1.0f, 0.2f, 0.0f, 1.0f)), ColorRGBA32(0, 51, 0, 255));
    EXPECT_TRUE(CompareApproximately(ColorRGBA32(255, 0, 51, 255).ToColorRGBAf(),
                                     ColorRGBAf(1.0f, 0.0f, 0.2f, 1.0f)));
    EXPECT_TRUE(CompareApproximately(Lerp(ColorRGBAf(0, 0, 0, 0), ColorRGBAf(1, 2, 3, 4), 0.5f),
                                     ColorRGBAf(0.5f, 1.0f, 1.5f, 2.0f)));
    EXPECT_EQ(ColorRGBAf(1, 2, 3, 4) * ColorRGBAf(2, 2, 2, 0.5f), ColorRGBAf(2, 4, 6, 2));
}

TEST(Bounds, AABBAndRect)
{
    // Centre and extent, the extent being half the size: z runs from 1 - 3 = -2 to 1 + 3 = 4.
    AABB box(Vector3f(1, 1, 1), Vector3f(1, 2, 3));
    EXPECT_EQ(box.GetMin(), Vector3f(0, -1, -2));
    EXPECT_EQ(box.GetMax(), Vector3f(2, 3, 4));
    // Only x lies outside, so just the x maximum moves, from 2 to 5.
    box.Encapsulate(Vector3f(5, 0, 0));
    EXPECT_EQ(box.GetMin(), Vector3f(0, -1, -2));
    EXPECT_EQ(box.GetMax(), Vector3f(5, 3, 4));
    EXPECT_TRUE(box.IsInside(Vector3f(4, 2, -1)));
    EXPECT_FALSE(box.IsInside(Vector3f(6, 0, 0)));

    // A quarter turn about Z swaps the x and y extents.
    Matrix4x4f m;
    m.SetTRS(Vector3f(10, 0, 0), AxisAngleToQuaternion(Vector3f::zAxis, kPI * 0.5f), Vector3f(1, 1, 1));
    AABB turned;
    // The centre (1, 0, 0) turns to (0, 1, 0) and is then moved by 10 along x.
    TransformAABB(AABB(Vector3f(1, 0, 0), Vector3f(1, 2, 3)), m, turned);
    EXPECT_TRUE(CompareApproximately(turned.m_Center, Vector3f(10, 1, 0), 0.0001f));
    EXPECT_TRUE(CompareApproximately(turned.m_Extent, Vector3f(2, 1, 3), 0.0001f));

    // Position, then width and height, so the x maximum is 1 + 3 = 4.
    const Rectf rect(1, 2, 3, 4);
    EXPECT_EQ(rect.GetXMax(), 4.0f);
    EXPECT_EQ(rect.GetYMax(), 6.0f);
    EXPECT_TRUE(rect.Contains(1, 2));
    // The minimum edges belong to the rectangle, the maximum x edge does not.
    EXPECT_FALSE(rect.Contains(4, 3));
    EXPECT_EQ(GetCenter(rect), Vector2f(2.5f, 4.0f));
}
