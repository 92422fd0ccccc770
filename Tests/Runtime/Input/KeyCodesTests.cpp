/*
 * Checks the key name table in both directions against a second list built by ExpectedNames from
 * code ranges. The round-trip test walks the codes from 0 to kKeyCount, comparing the name, the
 * reverse lookup and the uniqueness of names. The remaining tests pin the edges: unknown input
 * gives 0 or an empty string, joystick names and codes follow one formula, and lookups still work
 * after the table is cleaned up.
 */
#include "Runtime/Input/KeyCodes.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace
{
// The expected names, written out range by range independently of the code's own table.
std::map<int, std::string> ExpectedNames()
{
    // Codes that follow no run are listed singly; the loops below add the regular ranges.
    std::map<int, std::string> names = {
        {8, "backspace"}, {9, "tab"},    {12, "clear"},   {13, "return"},   {19, "pause"},
        {27, "escape"},   {32, "space"}, {127, "delete"}, {91, "["},        {92, "\\"},
        {93, "]"},        {94, "^"},     {95, "_"},       {96, "`"},        {271, "enter"},
        {272, "equals"},  {273, "up"},   {274, "down"},   {275, "right"},   {276, "left"},
        {277, "insert"},  {278, "home"}, {279, "end"},    {280, "page up"}, {281, "page down"}};
    // Printable characters are named by themselves. Code 37, the percent sign, is left out because
    // the table has no name for it.
    for (int c = 33; c <= 64; ++c)
        if (c != 37)
            names[c] = std::string(1, static_cast<char>(c));
    for (int c = 97; c <= 122; ++c)
        names[c] = std::string(1, static_cast<char>(c));
    for (int i = 0; i <= 95; ++i)
        names[160 + i] = "world " + std::to_string(i);
    const char* keypad[] = {"[0]", "[1]", "[2]", "[3]", "[4]", "[5]", "[6]", "[7]",
                            "[8]", "[9]", "[.]", "[/]", "[*]", "[-]", "[+]"};
    // Fills 256 to 270, ending just before "enter" at 271.
    for (int i = 0; i < 15; ++i)
        names[256 + i] = keypad[i];
    // The base is 281 because i starts at 1: "f1" is 282 and "f15" is 296.
    for (int i = 1; i <= 15; ++i)
        names[281 + i] = "f" + std::to_string(i);
    const char* modifiers[] = {"numlock",    "caps lock",    "scroll lock", "right shift", "left shift",
                               "right ctrl", "left ctrl",    "right alt",   "left alt",    "right cmd",
                               "left cmd",   "left super",   "right super", "alt gr",      "compose",
                               "help",       "print screen", "sys req",     "break",       "menu",
                               "power",      "euro",         "undo"};
    // The position in the array fixes the code, so the order matters: "left ctrl" at index 6 is
    // 306.
    for (int i = 0; i < 23; ++i)
        names[300 + i] = modifiers[i];
    for (int i = 0; i <= 6; ++i)
        names[323 + i] = "mouse " + std::to_string(i);
    for (int b = 0; b < 20; ++b)
        names[330 + b] = "joystick button " + std::to_string(b);
    // Joystick j starts at 330 + 20 * j, so joystick 11 button 19 is 330 + 220 + 19 = 569, the
    // highest code.
    for (int j = 1; j <= 11; ++j)
        for (int b = 0; b < 20; ++b)
            names[330 + 20 * j + b] = "joystick " + std::to_string(j) + " button " + std::to_string(b);
    return names;
}

TEST(KeyCodes, EveryCodeRoundTripsBetweenNameAndCode)
{
    const std::map<int, std::string> expected = ExpectedNames();
    EXPECT_EQ(expected.rbegin()->first, 569);
    std::set<std::string> seen;
    for (int code = 0; code < kKeyCount; ++code)
    {
        auto found = expected.find(code);
        const std::string name = found == expected.end() ? "" : found->second;
        EXPECT_EQ(std::string(KeyToString(code).c_str()), name) << "code " << code;
        // Unnamed codes are not looked up in reverse, since an empty name gives 0 and not the
        // code.
        if (!name.empty())
        {
            EXPECT_EQ(StringToKey(name.c_str()), code) << name;
            EXPECT_TRUE(seen.insert(name).second) << "duplicate " << name;
        }
    }
    // Fails if kKeyCount is too small for the loop to reach all the expected names.
    EXPECT_EQ(seen.size(), expected.size());
}

TEST(KeyCodes, UnknownNamesAndCodesOutsideTheTable)
{
    EXPECT_EQ(StringToKey(""), 0);
    EXPECT_EQ(StringToKey("%"), 0);
    EXPECT_EQ(StringToKey("joystick 12 button 0"), 0);
    // Lookup is case-sensitive: "space" is 32, but "Space" is unknown.
    EXPECT_EQ(StringToKey("Space"), 0);
    EXPECT_EQ(StringToKey(static_cast<const char*>(nullptr)), 0);
    EXPECT_EQ(KeyToString(570), "");
    EXPECT_EQ(KeyToString(-1), "");
    EXPECT_EQ(KeyToString(100000), "");
}

TEST(KeyCodes, JoystickButtonNamesAndCodes)
{
    struct Case
    {
        int joystick, button;
        const char* name;
        int code;
    };
    const Case cases[] = {
        {0, 0, "joystick button 0", 330},       {0, 19, "joystick button 19", 349},
        {1, 0, "joystick 1 button 0", 350},     {2, 0, "joystick 2 button 0", 370},
        {2, 1, "joystick 2 button 1", 371},     {5, 7, "joystick 5 button 7", 437},
        {11, 19, "joystick 11 button 19", 569},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(GetJoystickButtonName(c.joystick, c.button), c.name);
        EXPECT_EQ(JoystickButtonToKey(c.name), c.code);
        EXPECT_EQ(JoystickButtonKey(c.joystick, c.button), c.code);
    }
    EXPECT_EQ(JoystickButtonKey(12, 0), 0);
    // The arguments need their own range checks: 330 + 20 + 20 would be 370, which is joystick 2
    // button 0.
    EXPECT_EQ(JoystickButtonKey(1, 20), 0);
    EXPECT_EQ(JoystickButtonKey(-1, 0), 0);
}

TEST(KeyCodes, TableSurvivesCleanupAndRebuild)
{
    CleanupKeyNameMapping();
    // No setup call comes between the cleanup and this lookup, yet the name must be found.
    EXPECT_EQ(StringToKey("left ctrl"), 306);
    SetupKeyNameMapping();
    EXPECT_EQ(KeyToString(306), "left ctrl");
}
} // namespace
