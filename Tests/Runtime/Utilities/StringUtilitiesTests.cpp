/*
 * Covers prefix and suffix tests, three-way comparison, trimming, number recognition, case
 * conversion and printf-style formatting. Case-insensitive comparison folds ASCII letters only, so
 * its results do not depend on a locale.
 */
#include "Runtime/Utilities/StringUtilities.h"

#include <gtest/gtest.h>

#include "Runtime/Utilities/StringFormat.h"

TEST(StringUtilities, BeginsAndEndsWith)
{
    EXPECT_TRUE(BeginsWith("ZeltaEngine.dll", "Zelta"));
    EXPECT_FALSE(BeginsWith("ZeltaEngine.dll", "zelta"));
    EXPECT_TRUE(BeginsWithCaseInsensitive("ZeltaEngine.dll", "zELTA"));
    EXPECT_FALSE(BeginsWith("ab", "abc"));
    EXPECT_TRUE(BeginsWith("ab", ""));
    EXPECT_TRUE(EndsWith("file.DLL", ".DLL"));
    EXPECT_FALSE(EndsWith("file.DLL", ".dll"));
    EXPECT_TRUE(EndsWithCaseInsensitive("file.DLL", ".dll"));
    EXPECT_FALSE(EndsWithCaseInsensitive("dll", "x.dll"));
}

TEST(StringUtilities, ComparisonsFoldOnlyAsciiLettersAndCompareBytesUnsigned)
{
    struct Case
    {
        const char* a;
        const char* b;
        int cmp;  // sign of StrCmp
        int icmp; // sign of StrICmp
    };
    const Case cases[] = {
        {"abc", "abc", 0, 0},     {"ABC", "abc", -1, 0}, {"abc", "abd", -1, -1},
        {"ab", "abc", -1, -1},    {"[", "a", -1, -1}, // '[' (0x5B) is not folded: it stays below 'a'
        {"\xC4", "\xE4", -1, -1},                     // bytes above 127 are not letters
        {"\xFF", "a", 1, 1},                          // and compare as unsigned
        {"", "", 0, 0},
    };
    // The tests rely on the sign of a comparison, not its size, so any result is reduced to -1, 0
    // or 1 first.
    auto sign = [](int v) { return (v > 0) - (v < 0); };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.cmp, sign(StrCmp(c.a, c.b))) << c.a << " vs " << c.b;
        EXPECT_EQ(-c.cmp, sign(StrCmp(c.b, c.a))) << c.b << " vs " << c.a;
        EXPECT_EQ(c.icmp, sign(StrICmp(c.a, c.b))) << c.a << " vs " << c.b;
    }
    EXPECT_EQ(0, StrNICmp("HelloWorld", "helloThere", 5));
    // The first five characters match apart from case; the sixth, 'W' against 't', decides. A
    // limit beyond both strings, as in the next check, ends at their terminators.
    EXPECT_NE(0, StrNICmp("HelloWorld", "helloThere", 6));
    EXPECT_EQ(0, StrNICmp("ab", "AB", 10));
    // A null pointer is accepted and sorts before "a", and two nulls are equal.
    EXPECT_LT(StrCmp(nullptr, "a"), 0);
    EXPECT_EQ(0, StrICmp(nullptr, nullptr));
}

TEST(StringUtilities, TrimNumbersAndCase)
{
    // Characters of the set are removed from both ends only, so the inner space stays; an empty
    // set removes nothing.
    EXPECT_EQ("a b", TrimChars("  \ta b\t ", " \t"));
    EXPECT_EQ("", TrimChars("    ", " "));
    EXPECT_EQ("xx", TrimChars("xx", ""));

    struct Case
    {
        const char* text;
        bool number;
    };
    // An integer here is an optional sign and at least one digit, with nothing before or after.
    const Case cases[] = {{"123", true}, {"-5", true},   {"+0", true},  {"", false},
                          {"-", false},  {"1.5", false}, {" 1", false}, {"12a", false}};
    for (const Case& c : cases)
        EXPECT_EQ(c.number, IsStringNumber(c.text)) << c.text;

    EXPECT_EQ("mixed_case-1", ToLower("MiXeD_CaSe-1"));
    EXPECT_EQ("MIXED_CASE-1", ToUpper("MiXeD_CaSe-1"));
}

TEST(StringFormat, FormatsShortAndLongResults)
{
    EXPECT_EQ("level3.assets 42", Format("level%d.%s %u", 3, "assets", 42u));
    const ZeltaStr longText(1000, 'x');
    const ZeltaStr formatted = Format("[%s]", longText.c_str());
    // 1000 characters and two brackets make 1002. Checking both ends and the middle shows that a
    // long result is neither cut nor damaged.
    ASSERT_EQ(1002u, formatted.size());
    EXPECT_EQ('[', formatted.front());
    EXPECT_EQ(']', formatted.back());
    EXPECT_EQ(longText, formatted.substr(1, 1000));
    EXPECT_EQ("", Format("%s", ""));
}
