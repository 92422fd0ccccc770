// Setting a gradient's keys (the conversion, order and completion rules its users rely on) and
// reading one whose stored key counts exceed its slots.
#include <gtest/gtest.h>

#include "Runtime/Math/Gradient.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"

namespace
{
TEST(Gradient, SettingKeysSortsConvertsAndCompletes)
{
    Gradient gradient;
    const Gradient::ColorKey colors[] = {
        {ColorRGBAf(0, 0, 1, 1), 1.0f}, {ColorRGBAf(1, 0, 0, 1), 0.0f}, {ColorRGBAf(0, 1, 0, 1), 0.5f}};
    gradient.SetColorKeys(colors, 3);
    ASSERT_EQ(gradient.GetNumColorKeys(), 3);
    EXPECT_EQ(gradient.GetColorTime(0), 0);
    EXPECT_EQ(gradient.GetColorTime(1), 32768);
    EXPECT_EQ(gradient.GetColorTime(2), 65535);
    EXPECT_EQ(gradient.GetSlot(0), ColorRGBA32(255, 0, 0, 255));
    EXPECT_EQ(gradient.GetSlot(1), ColorRGBA32(0, 255, 0, 255));
    EXPECT_EQ(gradient.GetSlot(2), ColorRGBA32(0, 0, 255, 0));

    // One alpha key becomes two of its value at 0 and 1; the colours are untouched.
    const Gradient::AlphaKey alpha = {0.5f, 0.3f};
    gradient.SetAlphaKeys(&alpha, 1);
    EXPECT_EQ(gradient.GetNumAlphaKeys(), 2);
    EXPECT_EQ(gradient.GetSlot(0).a, 128);
    EXPECT_EQ(gradient.GetSlot(1).a, 128);
    EXPECT_EQ(gradient.GetAlphaTime(0), 0);
    EXPECT_EQ(gradient.GetAlphaTime(1), 65535);
    EXPECT_EQ(gradient.GetSlot(1).g, 255);

    // More than eight keys: the first eight are kept.
    Gradient::ColorKey many[10];
    for (int i = 0; i < 10; ++i)
        many[i] = {ColorRGBAf(0, 0, 0, 1), float(9 - i) / 9.0f};
    gradient.SetColorKeys(many, 10);
    EXPECT_EQ(gradient.GetNumColorKeys(), 8);
    EXPECT_EQ(gradient.GetColorTime(7), 65535);
}

struct GradientHolder
{
    Gradient value;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(value, "gradient");
    }
};

TEST(Gradient, StoredKeyCountsAreBoundedBySlots)
{
    GradientHolder holder;
    Bytes bytes = WriteValue<false>(holder);
    ASSERT_EQ(bytes.size(), 72u);
    bytes[68] = 200; // colour key count
    bytes[69] = 9;   // alpha key count
    GradientHolder read;
    const ReadResult result = ReadValue<false>(bytes, read);
    EXPECT_FALSE(result.outOfBounds);
    EXPECT_EQ(result.end, 72u);
    EXPECT_EQ(read.value.GetNumColorKeys(), Gradient::kMaxKeys);
    EXPECT_EQ(read.value.GetNumAlphaKeys(), Gradient::kMaxKeys);
}
} // namespace
