// Script fields holding curves, gradients and rectangle offsets: stored as the engine values their
// managed objects own, in the engine's own layouts.
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Serialize/SerializationCaching/MemoryCacheReader.h"
#include "Tests/Runtime/Mono/Serialization/SerializationTestSupport.h"

namespace
{
struct ByteWriter
{
    Bytes bytes;
    template <class T>
    ByteWriter& Put(T value)
    {
        const size_t at = bytes.size();
        bytes.resize(at + sizeof(T));
        std::memcpy(bytes.data() + at, &value, sizeof(T));
        return *this;
    }
    ByteWriter& Ints(std::initializer_list<int32_t> values)
    {
        for (int32_t value : values)
            Put(value);
        return *this;
    }
    ByteWriter& Floats(std::initializer_list<float> values)
    {
        for (float value : values)
            Put(value);
        return *this;
    }
};

// The default gradient: two white opaque keys at 0 and 1.
void PutDefaultGradient(ByteWriter& out)
{
    out.Put(0xFFFFFFFFu).Put(0xFFFFFFFFu);
    for (int i = 2; i < 8; ++i)
        out.Put(0u);
    for (int times = 0; times < 2; ++times)
    {
        out.Put(uint16_t(0)).Put(uint16_t(65535));
        for (int i = 2; i < 8; ++i)
            out.Put(uint16_t(0));
    }
    out.Ints({0}).Put(uint8_t(2)).Put(uint8_t(2)).Put(uint16_t(0));
}

TEST(WrappedValueSerialization, GoldenBytesAndReadBack)
{
    ByteWriter expected;
    // The curve: two keys (time, value, in slope, out slope), clamp before and after, order ZXY.
    expected.Ints({2}).Floats({0.0f, 1.0f, 0.5f, -0.5f, 2.0f, 3.0f, 0.0f, 0.0f}).Ints({2, 2, 4});
    // The null gradient is stored as a default one.
    PutDefaultGradient(expected);
    expected.Ints({1, 2, 3, 4});
    // A null list of curves is empty; a null element of the offsets a default one.
    expected.Ints({0});
    expected.Ints({2, 5, 6, 7, 8, 0, 0, 0, 0});
    expected.Ints({77});

    MonoObject* written = NewFixture("WrappedValues");
    EXPECT_EQ(WriteFields(written), expected.bytes);
    const std::string describedAfterWrite = CallString(written, "Describe");
    EXPECT_EQ(describedAfterWrite, "(0,1,0.5,-0.5)(2,3,0,0)/ClampForever/ClampForever|c1,1,1,1@0.000|"
                                   "c1,1,1,1@1.000|a1.000@0.000|a1.000@1.000|Blend|[1,2,3,4]|"
                                   "no curves|[5,6,7,8]|[0,0,0,0]|77");

    MonoObject* read = NewFixture("WrappedValues");
    CallMethod(read, "Fill");
    const ReadResult result = ReadFields(expected.bytes, read);
    EXPECT_FALSE(result.outOfBounds);
    EXPECT_EQ(result.end, expected.bytes.size());
    EXPECT_EQ(CallString(read, "Describe"),
              "(0,1,0.5,-0.5)(2,3,0,0)/ClampForever/ClampForever|c1,1,1,1@0.000|c1,1,1,1@1.000|"
              "a1.000@0.000|a1.000@1.000|Blend|[1,2,3,4]|[5,6,7,8]|[0,0,0,0]|77");
}

// Changed values through the streamed writer and readers (both byte orders) and the safe reader.
TEST(WrappedValueSerialization, RoundTrips)
{
    MonoObject* original = NewFixture("WrappedValues");
    CallMethod(original, "Fill");
    const Bytes bytes = WriteFields(original);
    const std::string expected = CallString(original, "Describe");
    // Keys are sorted and invalid ones dropped; wrap modes become the internal codes and back; the
    // gradient's colour keys are sorted by time and a single alpha key becomes two.
    EXPECT_EQ(expected, "(0.25,4,0,0)(1.5,-2,1,2)/Loop/PingPong|c1,0,0,1@0.000|c0,1,0,1@0.500|"
                        "c0,0,1,1@1.000|a0.502@0.000|a0.502@1.000|Fixed|[100,2,3,4]|"
                        "(1,2,0,0)/ClampForever/ClampForever|/ClampForever/ClampForever|[-1,0,9,10]|-5");
    {
        MonoObject* read = NewFixture("WrappedValues");
        const ReadResult result = ReadFields(bytes, read);
        EXPECT_FALSE(result.outOfBounds);
        EXPECT_EQ(result.end, bytes.size());
        EXPECT_EQ(CallString(read, "Describe"), expected);
    }
    {
        SCOPED_TRACE("swapped byte order");
        const Bytes swapped = WriteFields<true>(original);
        EXPECT_EQ(swapped.size(), bytes.size());
        EXPECT_NE(swapped, bytes);
        MonoObject* read = NewFixture("WrappedValues");
        EXPECT_FALSE(ReadFields<true>(swapped, read).outOfBounds);
        EXPECT_EQ(CallString(read, "Describe"), expected);
    }
    {
        SCOPED_TRACE("safe read through the type tree");
        TypeTree tree;
        DescribeFields(original, tree);
        dynamic_array<uint8_t> data = ToArray(bytes);
        MemoryCacheReader source(data);
        SafeBinaryRead reader;
        reader.Init(tree.Root(), source, 0, data.size(), kNoTransferInstructionFlags);
        MonoObject* read = NewFixture("WrappedValues");
        ScriptFields fields = FieldsOf(read);
        reader.TransferRoot(fields, "WrappedValues");
        EXPECT_FALSE(reader.GetCachedReader().IsOutOfBounds());
        EXPECT_EQ(CallString(read, "Describe"), expected);
    }
}

TEST(WrappedValueSerialization, TypeTrees)
{
    MonoObject* instance = NewFixture("WrappedValues");
    TypeTree tree;
    DescribeFields(instance, tree);
    const TypeTreeIterator root = tree.Root();
    EXPECT_EQ(ChildNames(root),
              (std::vector<std::string>{"curve", "gradient", "offset", "curves", "offsets", "after"}));

    const TypeTreeIterator curve = FindChild(root, "curve");
    EXPECT_STREQ(curve.Type().c_str(), "AnimationCurve");
    EXPECT_EQ(curve.GetNode()->m_Version, 2);
    EXPECT_EQ(ChildNames(curve),
              (std::vector<std::string>{"m_Curve", "m_PreInfinity", "m_PostInfinity", "m_RotationOrder"}));
    const TypeTreeIterator key = FindChild(FindChild(FindChild(curve, "m_Curve"), "Array"), "data");
    EXPECT_STREQ(key.Type().c_str(), "Keyframe");
    EXPECT_EQ(key.GetNode()->m_Version, 2);
    EXPECT_EQ(ChildNames(key), (std::vector<std::string>{"time", "value", "inSlope", "outSlope"}));

    const TypeTreeIterator gradient = FindChild(root, "gradient");
    EXPECT_STREQ(gradient.Type().c_str(), "Gradient");
    const std::vector<std::string> gradientFields = ChildNames(gradient);
    ASSERT_EQ(gradientFields.size(), 27u);
    EXPECT_EQ(gradientFields[0], "key0");
    EXPECT_EQ(gradientFields[8], "ctime0");
    EXPECT_EQ(gradientFields[16], "atime0");
    EXPECT_EQ(std::vector<std::string>(gradientFields.begin() + 24, gradientFields.end()),
              (std::vector<std::string>{"m_Mode", "m_NumColorKeys", "m_NumAlphaKeys"}));
    EXPECT_STREQ(FindChild(gradient, "key3").Type().c_str(), "ColorRGBA");
    EXPECT_STREQ(FindChild(gradient, "ctime7").Type().c_str(), "UInt16");

    const TypeTreeIterator offset = FindChild(root, "offset");
    EXPECT_STREQ(offset.Type().c_str(), "RectOffset");
    EXPECT_EQ(offset.GetNode()->m_ByteSize, 16);
    EXPECT_EQ(ChildNames(offset), (std::vector<std::string>{"m_Left", "m_Right", "m_Top", "m_Bottom"}));
    EXPECT_STREQ(FindChild(FindChild(FindChild(root, "curves"), "Array"), "data").Type().c_str(),
                 "AnimationCurve");
    EXPECT_STREQ(FindChild(FindChild(FindChild(root, "offsets"), "Array"), "data").Type().c_str(),
                 "RectOffset");
}

// Counts from the data are bounded by what remains: a key count past the end, or a list of curves
// larger than the bytes could hold, is refused without creating that many objects.
TEST(WrappedValueSerialization, DamagedCountsAreRefused)
{
    LogCapture log;
    const Bytes good = WriteFields(NewFixture("WrappedValues"));
    struct Case
    {
        const char* what;
        size_t offset;
        int32_t value;
    };
    const size_t curvesCountAt = 4 + 32 + 12 + 72 + 16;
    const Case cases[] = {
        {"key count", 0, 0x7FFFFFFF},
        {"negative key count", 0, -1},
        {"curve list count", curvesCountAt, 1000000},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Bytes bad = good;
        std::memcpy(bad.data() + c.offset, &c.value, sizeof(c.value));
        MonoObject* read = NewFixture("WrappedValues");
        EXPECT_TRUE(ReadFields(bad, read).outOfBounds);
    }
}
} // namespace
