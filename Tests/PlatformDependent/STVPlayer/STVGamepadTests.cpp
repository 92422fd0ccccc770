/*
 * Pins down two conversions that need no device: button and axis codes to engine indices, and an
 * axis range to the scale and offset that bring raw readings into -1..1.
 */
#include "PlatformDependent/STVPlayer/STVGamepad.h"

#include <gtest/gtest.h>

namespace
{
TEST(STVGamepadMapping, DeviceCodesToEngineIndices)
{
    // The position in the table is the device code: code 6 gives button 10, code 12 gives button
    // 6.
    const int buttons[] = {0, 1, 2, 3, 4, 5, 10, 11, 12, 13, 8, 9, 6, 7, 14, 15, 16, 17, 18, 19};
    for (int code = 0; code < 20; ++code)
        EXPECT_EQ(STVGamepad::MapButton(code), buttons[code]) << code;
    // Codes 20 to 27 share index 0, a valid axis, unlike the -1 for codes out of range.
    const int axes[] = {0,  1,  2, 5, 4,  3,  16, 17, 8, 9, 10, 11, 12, 13,
                        14, 15, 6, 7, 18, 19, 0,  0,  0, 0, 0,  0,  0,  0};
    for (int code = 0; code < 28; ++code)
        EXPECT_EQ(STVGamepad::MapAxis(code), axes[code]) << code;
    // Fault mended: axis codes up to 30 were accepted though a slot has 28 axes.
    for (int code : {-1, 28, 29, 30, 1000})
        EXPECT_EQ(STVGamepad::MapAxis(code), -1) << code;
    for (int code : {-1, 20, 31})
        EXPECT_EQ(STVGamepad::MapButton(code), -1) << code;
}

TEST(STVGamepadMapping, AxisRangesMapOntoMinusOneToOne)
{
    // Fault mended: the offset was an integer quotient (0 for (0, 255), so that range read 0..2) and a
    // (0, 0) range divided by zero.
    struct Case
    {
        int32_t r1, r2, raw;
        float expected;
    };
    // For (0, 255) the scale is 2/255 and the offset -1, so 51 gives 0.4 - 1 = -0.6. A reversed
    // range needs a negative scale, and the width of the last range does not fit in an int32_t.
    const Case cases[] = {
        {-32768, 32767, -32768, -1.0f},
        {-32768, 32767, 32767, 1.0f},
        {-32768, 32767, 0, 0.0000153f},
        {0, 255, 0, -1.0f},
        {0, 255, 255, 1.0f},
        {0, 255, 51, -0.6f},
        {-100, 100, 50, 0.5f},
        {255, 0, 0, 1.0f},
        {INT32_MIN, INT32_MAX, INT32_MAX, 1.0f},
    };
    for (const Case& c : cases)
    {
        float scale = 0.0f, offset = 0.0f;
        ASSERT_TRUE(STVGamepad::ComputeAxisMapping(c.r1, c.r2, scale, offset));
        EXPECT_NEAR(offset + static_cast<float>(c.raw) * scale, c.expected, 1e-4f) << c.r1 << ".." << c.r2;
    }
    // The non-zero scale lets the checks below show that a refused range leaves both outputs
    // untouched.
    float scale = 1.0f, offset = 0.0f;
    EXPECT_FALSE(STVGamepad::ComputeAxisMapping(0, 0, scale, offset));
    EXPECT_FALSE(STVGamepad::ComputeAxisMapping(7, 7, scale, offset));
    EXPECT_EQ(scale, 1.0f);
    EXPECT_EQ(offset, 0.0f);
}
} // namespace
