/*
 * Pins the conversions between numbers and text at the edges of each type. The parsers read a
 * leading number, ignore what follows it and clamp values that do not fit, while the formatters
 * must give text from which the same value can be read back.
 */
#include "Runtime/Utilities/NumberConversion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>

TEST(NumberConversion, StringToIntStopsAtTheFirstOtherCharacterAndSaturates)
{
    struct Case
    {
        const char* text;
        int expected;
    };
    // For "  12abc" the leading spaces are skipped, 1 and 2 are read and the letter ends the
    // number, giving 12. Text without digits gives 0, so a caller cannot tell it from a real zero.
    const Case cases[] = {
        {"42", 42},
        {"-42", -42},
        {"+7", 7},
        {"  12abc", 12},
        {"abc", 0},
        {"", 0},
        {"-", 0},
        {"2147483647", 2147483647},
        {"-2147483648", std::numeric_limits<int>::min()},
        // Used to overflow (undefined behaviour); now saturate.
        {"2147483648", std::numeric_limits<int>::max()},
        {"99999999999999999999999999", std::numeric_limits<int>::max()},
        {"-99999999999999999999999999", std::numeric_limits<int>::min()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, StringToInt(c.text)) << c.text;
    EXPECT_EQ(std::numeric_limits<int64_t>::min(), StringToInt64("-9223372036854775808"));
    // One above the largest value clamps to the maximum.
    EXPECT_EQ(std::numeric_limits<int64_t>::max(), StringToInt64("9223372036854775808"));
}

TEST(NumberConversion, UnsignedParsersSaturateAndRefuseNegatives)
{
    EXPECT_EQ(4294967295u, StringToUInt32("4294967295"));
    EXPECT_EQ(4294967295u, StringToUInt32("4294967296"));
    // A negative number becomes 0 and does not wrap round to 4294967295.
    EXPECT_EQ(0u, StringToUInt32("-1"));
    EXPECT_EQ(123u, StringToUInt32("123 kB"));
    EXPECT_EQ(18446744073709551615ull, StringToUInt64("18446744073709551615"));
    EXPECT_EQ(18446744073709551615ull, StringToUInt64("18446744073709551616"));
    EXPECT_EQ(18446744073709551615ull, StringToUInt64("999999999999999999999999"));
    EXPECT_EQ(10000000000ull, StringToUInt64("10000000000"));
}

TEST(NumberConversion, NumbersToTextRoundTrip)
{
    EXPECT_EQ("-2147483648", IntToString(std::numeric_limits<int>::min()));
    EXPECT_EQ("4294967295", UnsignedIntToString(4294967295u));
    EXPECT_EQ("-9223372036854775808", Int64ToString(std::numeric_limits<int64_t>::min()));
    EXPECT_EQ("18446744073709551615", UnsignedInt64ToString(std::numeric_limits<uint64_t>::max()));
    EXPECT_EQ("0.1", FloatToString(0.1f));
    EXPECT_EQ("1.5", DoubleToString(1.5));
    for (const int value : {0, 1, -1, 123456789, std::numeric_limits<int>::max()})
        EXPECT_EQ(value, StringToInt(IntToString(value)));
    const float awkward = 1.0f / 3.0f;
    // One third has no exact decimal form, so FloatToString must write enough digits for strtof to
    // find the same float, yet 0.1f above still has to print as plain 0.1.
    EXPECT_EQ(awkward, std::strtof(FloatToString(awkward).c_str(), nullptr));
}
