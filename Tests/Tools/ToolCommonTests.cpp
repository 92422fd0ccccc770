/*
 * Two table-driven tests pin down exact strings: names made fit to print on one line, and paths
 * cut down to what follows a folder. EXPECT_EQ lets the rows after a failing one still run.
 */
#include <gtest/gtest.h>

#include "Tools/Common/ToolPaths.h"
#include "Tools/Common/ToolText.h"

// A backslash is itself doubled, so a real newline and a typed "\n" stay distinguishable. Invalid
// UTF-8 is escaped byte by byte, while valid accented text passes unchanged.
TEST(ToolText, EscapesWhatCouldForgeLinesOrDriveTheTerminal)
{
    struct Case
    {
        const char* name;
        const char* printed;
    } const cases[] = {
        {"plain/file.bin", "plain/file.bin"},
        {"h\xC3\xA9llo \xE2\x82\xAC", "h\xC3\xA9llo \xE2\x82\xAC"},
        {"two\nlines", "two\\nlines"},
        {"tab\there\rcr", "tab\\there\\rcr"},
        {"\x1B[31mred", "\\x1b[31mred"},
        {"back\\slash", "back\\\\slash"},
        {"del\x7F", "del\\x7f"},
        // C1 controls (here CSI) are valid UTF-8 but act like escape sequences.
        {"c1\xC2\x9B"
         "2J",
         "c1\\xc2\\x9b2J"},
        {"bad\xFF\xC3", "bad\\xff\\xc3"},
        {"over\xC0\xAF", "over\\xc0\\xaf"},
        {"surrogate\xED\xA0\x80", "surrogate\\xed\\xa0\\x80"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EscapeName(c.name), c.printed) << c.printed;
}

TEST(ToolPaths, PathsBelowAFolderKeepEveryCharacter)
{
    struct Case
    {
        const char* folder;
        const char* path;
        // Empty means the path is not below the folder or nothing follows it.
        const char* below;
    } const cases[] = {
        {"/", "/etc/hello", "etc/hello"},
        {"in", "in/a/b", "a/b"},
        {"/tmp/in", "/tmp/in/x", "x"},
        {"in", "inside/x", ""},
        {"in", "in/", ""},
        {"in", "other/in/x", ""},
        {"", "x", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetPathBelowFolder(c.folder, c.path), c.below) << c.folder << " " << c.path;
}
