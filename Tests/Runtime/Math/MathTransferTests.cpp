// The serialized keys and their order, read with a transfer that records what it is given.
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/ColorRGBA32.h"
#include "Runtime/Math/ColorRGBAf.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace
{
// Records "path=value" for every leaf, descending into types that have their own Transfer. With a
// replacement word set it also acts as a reader of 32-bit words.
class RecordingTransfer
{
public:
    std::vector<std::string> m_Entries;
    // Off by default, so that a plain recording leaves the value as it was.
    bool m_ReplaceWords = false;
    uint32_t m_Replacement = 0;

    template <class T>
    void Transfer(T& value, const char* key)
    {
        // Chosen at compile time: a type whose Transfer accepts this class is descended into, and
        // anything else is a leaf that std::to_string must be able to print. That is why floats
        // appear with six decimals, as in 1.000000, and integers with none.
        if constexpr (requires { value.Transfer(*this); })
        {
            // The prefix is put back after the nested call, so the next sibling does not inherit
            // it. For a box, "m_Center." is in place while x, y and z are recorded and gone again
            // before m_Extent.
            const std::string outer = m_Prefix;
            m_Prefix += std::string(key) + ".";
            value.Transfer(*this);
            m_Prefix = outer;
        }
        else
        {
            // The test on the type keeps the assignment away from other leaves. It comes before
            // the entry is recorded, so the entry shows the replaced word.
            if constexpr (std::is_same_v<T, uint32_t>)
                if (m_ReplaceWords)
                    value = m_Replacement;
            m_Entries.push_back(m_Prefix + key + "=" + std::to_string(value));
        }
    }

private:
    std::string m_Prefix;
};

template <class T>
std::vector<std::string> Record(T& value)
{
    RecordingTransfer transfer;
    // The value's own Transfer is called directly, so the recorded paths carry no name for the
    // outermost object.
    value.Transfer(transfer);
    return transfer.m_Entries;
}

using Entries = std::vector<std::string>;
} // namespace

TEST(MathTransfer, VectorQuaternionColourAndRectKeys)
{
    // Within each object the components all differ, so two swapped keys would change the recorded
    // entries.
    Vector2f v2(1, 2);
    Vector3f v3(1, 2, 3);
    Vector4f v4(1, 2, 3, 4);
    Quaternionf q(1, 2, 3, 4);
    ColorRGBAf colour(1, 2, 3, 4);
    Rectf rect(1, 2, 3, 4);
    RectInt rectInt(1, 2, 3, 4);
    EXPECT_EQ(Record(v2), (Entries{"x=1.000000", "y=2.000000"}));
    EXPECT_EQ(Record(v3), (Entries{"x=1.000000", "y=2.000000", "z=3.000000"}));
    EXPECT_EQ(Record(v4), (Entries{"x=1.000000", "y=2.000000", "z=3.000000", "w=4.000000"}));
    EXPECT_EQ(Record(q), (Entries{"x=1.000000", "y=2.000000", "z=3.000000", "w=4.000000"}));
    EXPECT_EQ(Record(colour), (Entries{"r=1.000000", "g=2.000000", "b=3.000000", "a=4.000000"}));
    EXPECT_EQ(Record(rect), (Entries{"x=1.000000", "y=2.000000", "width=3.000000", "height=4.000000"}));
    EXPECT_EQ(Record(rectInt), (Entries{"x=1", "y=2", "width=3", "height=4"}));
}

TEST(MathTransfer, AABBNestsItsVectors)
{
    AABB box(Vector3f(1, 2, 3), Vector3f(4, 5, 6));
    EXPECT_EQ(Record(box), (Entries{"m_Center.x=1.000000", "m_Center.y=2.000000", "m_Center.z=3.000000",
                                    "m_Extent.x=4.000000", "m_Extent.y=5.000000", "m_Extent.z=6.000000"}));
}

// Written row by row: the stream carries memory indices 0, 4, 8, 12, 1, 5, ...
TEST(MathTransfer, MatrixIsWrittenRowByRow)
{
    Matrix4x4f m;
    // Every element holds its own memory index. Row 0, column 1 sits at 1 * 4 + 0, so the entry
    // e01 must read 4.
    for (int i = 0; i < 16; ++i)
        m.m_Data[i] = float(i);
    Entries expected;
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            expected.push_back("e" + std::to_string(row) + std::to_string(column) + "=" +
                               std::to_string(float(column * 4 + row)));
    EXPECT_EQ(Record(m), expected);
}

TEST(MathTransfer, Colour32IsOneWordWithRedInTheLowByte)
{
    ColorRGBA32 colour(0x11, 0x22, 0x33, 0x44);
    // Red 0x11 is the lowest byte and alpha 0x44 the highest, which gives 0x44332211. A single
    // entry also proves that the channels are not transferred one by one.
    EXPECT_EQ(Record(colour), (Entries{"rgba=" + std::to_string(0x44332211u)}));

    RecordingTransfer reader;
    reader.m_ReplaceWords = true;
    // Read from the low end, the bytes are D0, C0, B0 and A0 for red, green, blue and alpha. The
    // colour changes only if its Transfer stores the word back after the call.
    reader.m_Replacement = 0xA0B0C0D0u;
    colour.Transfer(reader);
    EXPECT_EQ(colour, ColorRGBA32(0xD0, 0xC0, 0xB0, 0xA0));
}
