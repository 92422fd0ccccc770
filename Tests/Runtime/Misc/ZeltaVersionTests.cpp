/*
 * Checks how version texts are parsed, compared and printed, with tables of text pairs that are
 * run through the constructor and the operators. A text is read from left to right as up to three
 * numbers, a release type letter and a release number, and the comparisons then work on those
 * parts, not on the characters. Malformed text is logged and still yields a usable object.
 */
#include "Runtime/Misc/ZeltaVersion.h"

#include <gtest/gtest.h>

#include "Tests/Runtime/BaseClasses/LogCapture.h"

namespace
{
TEST(ZeltaVersion, EqualTexts)
{
    // Different spellings of one version: missing numbers count as 0, leading zeros and letter
    // case do not matter, and a missing release type means f. What follows the dash after x is
    // left out of the comparison, so Feature-1 equals Feature-2.
    const std::pair<const char*, const char*> equal[] = {
        {"1.", "1"},
        {"1.1.", "1.1"},
        {"1.0.0", "1"},
        {"1.0.0", "1.0"},
        {"1.1.1a0", "1.1.1a"},
        {"1.1.1a00", "1.1.1a"},
        {"1.1.1a000", "1.1.1a"},
        {"01.1.1", "1.1.1"},
        {"1.1.1a01", "1.1.1a1"},
        {"1.1.1a001", "1.1.1a1"},
        {"1.1.1A", "1.1.1a"},
        {"1.1.1B", "1.1.1b"},
        {"1.1.1F", "1.1.1f"},
        {"1.1.1P", "1.1.1p"},
        {"1.1.1X", "1.1.1x"},
        {"1.0.0f", "1.0.0"},
        {"5.4.0x1", "5.4.0x-FeaturePreviewBuild"},
        {"2016.1.1x-Feature-1", "2016.1.1x-Feature-2"},
    };
    for (const auto& pair : equal)
        EXPECT_EQ(ZeltaVersion(pair.first), ZeltaVersion(pair.second)) << pair.first << " == " << pair.second;
}

TEST(ZeltaVersion, Order)
{
    // The numbers outrank the release type, which outranks the release number: 5.4.1b1 beats
    // 5.4.0p1, and 5.4.0p1 beats 5.4.0f14. Release numbers compare as numbers, so f14 is above f9
    // although a text compare would reverse them.
    const std::pair<const char*, const char*> greater[] = {
        {"5.4.0b1", "5.4.0a1"},  {"5.4.0b7", "5.4.0b1"},
        {"5.4.0f1", "5.4.0"},    {"5.4.0f9", "5.4.0f1"},
        {"5.4.0f14", "5.4.0f9"}, {"5.4.0p1", "5.4.0f14"},
        {"5.4.0x1", "5.4.0f14"}, {"5.4.1b1", "5.4.0p1"},
        {"5.4.1b10", "5.4.1b1"}, {"5.4.1", "5.4.1b10"},
        {"5.4.1f1", "5.4.1"},    {"5.4.1x2", "5.4.1f1"},
        {"5.4.3a1", "5.4.1f1"},  {"5.4.1x-FeaturePreviewBuild", "5.4.0x-FeaturePreviewBuild"},
    };
    for (const auto& pair : greater)
    {
        const ZeltaVersion high(pair.first), low(pair.second);
        EXPECT_TRUE(high > low) << pair.first << " > " << pair.second;
        EXPECT_TRUE(low < high) << pair.second << " < " << pair.first;
        EXPECT_FALSE(high == low);
    }
}

TEST(ZeltaVersion, MalformedTextsLogAndKeepWhatWasRead)
{
    struct Case
    {
        const char* text;
        const char* message;
        bool belowFive;
    };
    const Case cases[] = {
        {"INVALID", "Invalid version provided - number digit(0 - 9) or end of string expected, got I", true},
        {"FIVE.THREE.FOUR", "Invalid version provided - number digit(0 - 9) or end of string expected, got F",
         true},
        {"5.0.0.a1", "Invalid version provided - release type(a|b|f|p|x) or end of string expected, got .",
         true},
        {"5.0.0z1", "Invalid version provided - release type(a|b|f|p|x) or end of string expected, got z",
         true},
        {"5..0", "Invalid version provided - number digit(0 - 9) or end of string expected, got .", true},
        {"5,1", "Invalid version provided - separator (.) or end of string expected, got ,", true},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        const ZeltaVersion version(c.text);
        EXPECT_TRUE(log.Contains(c.message)) << c.text << ": " << log.Text();
        // A complete "5" reads as 5.0.0f0. A text that breaks off at a fault does not get that
        // final release type, so even "5.0.0z1" sorts below it.
        EXPECT_EQ(version < ZeltaVersion("5"), c.belowFive) << c.text;
    }
    // The numbers before the fault remain.
    LogCapture log;
    EXPECT_EQ(ZeltaVersion("5.3.q").GetMinor(), 3);
    EXPECT_EQ(ZeltaVersion("5.3.q").GetMajor(), 5);
}

TEST(ZeltaVersion, TextFormAndTheEnginesOwnVersion)
{
    EXPECT_EQ(ZeltaVersion("5.4.0b7").ToString(), "5.4.0b7");
    EXPECT_EQ(ZeltaVersion("5.4").ToString(), "5.4.0f0");
    EXPECT_FALSE(ZeltaVersion::GetCurrentVersion() < ZeltaVersion("5.0.0a1"));
    // Tied to the engine's version, so this line has to change together with it.
    EXPECT_EQ(ZeltaVersion::GetCurrentVersion(), ZeltaVersion("5.5.5f1"));
    // Absurdly long numbers saturate instead of overflowing.
    LogCapture log;
    EXPECT_GT(ZeltaVersion("99999999999999999999.1").GetMajor(), 0);
}
} // namespace
