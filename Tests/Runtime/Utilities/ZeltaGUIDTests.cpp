/*
 * Checks the 128-bit identifier: its 32-digit text form, the strict parser for it, random
 * generation and the two orderings. Text and value must convert both ways without loss, because
 * the tests use the text to compare identifiers and to detect duplicates.
 */
#include "Runtime/Utilities/ZeltaGUID.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>

TEST(ZeltaGUID, TextFormIsEachWordLeastSignificantNibbleFirst)
{
    // The lowest nibble of 0x12345678 is 8, so the text starts with 8 and runs up to 1.
    const ZeltaGUID guid(0x12345678, 0, 0, 0);
    EXPECT_EQ("87654321000000000000000000000000", GUIDToString(guid));
    EXPECT_EQ(guid, StringToGUID("87654321000000000000000000000000"));

    const ZeltaGUID mixed(0xDEADBEEF, 0x01234567, 0x89ABCDEF, 0xFFFFFFFF);
    const ZeltaStr text = GUIDToString(mixed);
    EXPECT_EQ("feebdaed76543210fedcba98ffffffff", text);
    EXPECT_EQ(mixed, StringToGUID(text));
    EXPECT_EQ(mixed, StringToGUID("FEEBDAED76543210FEDCBA98FFFFFFFF"));
    // The hyphens cut the same 32 digits into groups of 8, 4, 4, 4 and 12.
    EXPECT_EQ("feebdaed-7654-3210-fedc-ba98ffffffff", GUIDToStringWithHyphens(mixed));
}

TEST(ZeltaGUID, MalformedTextGivesTheZeroIdentifier)
{
    // The hyphenated form is output only: the parser takes exactly 32 hexadecimal digits and
    // answers anything else with the zero identifier.
    const char* cases[] = {
        "8765432100000000000000000000000",   // 31 characters
        "876543210000000000000000000000000", // 33 characters
        "8765432100000000000000000000000g",  "87654321-0000-0000-0000-000000000000", "",
    };
    for (const char* text : cases)
    {
        EXPECT_FALSE(StringToGUID(text).IsValid()) << text;
        EXPECT_EQ(ZeltaGUID(), StringToGUID(text)) << text;
    }
    // The explicit length carries the view past the embedded null: 16 digits, the null and 15
    // digits make 32, so the length is right and only the null character makes the text invalid.
    EXPECT_FALSE(StringToGUID(std::string_view("8765432100000000\0"
                                               "000000000000000",
                                               32))
                     .IsValid());
}

TEST(ZeltaGUID, InitSetsVersionFourAndTheVariantAndDiffers)
{
    std::set<ZeltaStr> seen;
    for (int i = 0; i < 64; ++i)
    {
        ZeltaGUID guid;
        guid.Init();
        unsigned char bytes[16];
        std::memcpy(bytes, guid.data, sizeof(bytes));
        // The version is the high nibble of byte 6, and the variant is the top two bits of byte 8,
        // binary 10.
        EXPECT_EQ(0x4, bytes[6] >> 4);
        EXPECT_EQ(0x2, bytes[8] >> 6);
        EXPECT_TRUE(guid.IsValid());
        EXPECT_EQ(guid, StringToGUID(GUIDToString(guid)));
        seen.insert(GUIDToString(guid));
    }
    EXPECT_EQ(64u, seen.size());
}

// Generating identifiers used to reseed the C library generator, changing what game code gets
// from rand() after a seed of its own.
TEST(ZeltaGUID, InitLeavesTheProcessRandomSequenceAlone)
{
    std::srand(1234);
    const int expectedFirst = std::rand();
    const int expectedSecond = std::rand();
    std::srand(1234);
    // One number is drawn before the two Init calls and one after; the second must still be the
    // next in the sequence recorded above.
    const int first = std::rand();
    ZeltaGUID guid;
    guid.Init();
    guid.Init();
    EXPECT_EQ(expectedFirst, first);
    EXPECT_EQ(expectedSecond, std::rand());
}

TEST(ZeltaGUID, OrderingAndTextOrdering)
{
    const ZeltaGUID low(0x00000010, 0, 0, 0);  // text "01000000..."
    const ZeltaGUID high(0x00000001, 0, 0, 1); // text "10000000...1"
    // The operator compares the words as numbers, where 0x10 is above 0x1. The text puts the low
    // nibble first, so "01..." sorts before "10..." and the two orders disagree.
    EXPECT_TRUE(high < low);
    EXPECT_FALSE(low < high);
    EXPECT_TRUE(CompareGUIDStringLess(low, high));
    EXPECT_FALSE(CompareGUIDStringLess(high, low));
    EXPECT_FALSE(CompareGUIDStringLess(low, low));
    EXPECT_EQ(CompareGUIDStringLess(low, high), GUIDToString(low) < GUIDToString(high));
    EXPECT_NE(low, high);
}
