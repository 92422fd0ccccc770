/*
 * Feeds short scripts to ParseInputScript and checks either the events it yields, ordered by time,
 * or the start of the error text it leaves. InputScriptKeyCode is also asked directly for several
 * key names.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Platform/HostProgram/InputScript.h"

namespace
{
bool Parse(const std::string& text, InputScript& events, std::string& error)
{
    return ParseInputScript(text.data(), text.size(), events, error);
}
} // namespace

TEST(InputScript, ParsesNamesNumbersCommentsAndSortsByTime)
{
    InputScript events;
    std::string error;
    // One text covers an indented comment, a blank line, a CRLF ending, repeated and trailing
    // spaces, and a last line without a newline.
    ASSERT_TRUE(Parse("# a comment of more than four words, say six\n  # indented\n\n200 up ok\r\n0 down "
                      "left\n  200   down 65535  \n100 down smarthub",
                      events, error))
        << error;
    ASSERT_EQ(events.size(), 4u);
    // Two events share time 200 and must keep their order in the text, the release of 354 before
    // the press of 65535.
    const InputScriptEvent expected[] = {
        {0, true, 349}, {100, true, 333}, {200, false, 354}, {200, true, 65535}};
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(events[i].m_TimeMs, expected[i].m_TimeMs) << i;
        EXPECT_EQ(events[i].m_Down, expected[i].m_Down) << i;
        EXPECT_EQ(events[i].m_KeyCode, expected[i].m_KeyCode) << i;
    }
    for (const char* name : {"up", "down", "right", "enter", "back", "exit"})
        EXPECT_GT(InputScriptKeyCode(name, std::strlen(name)), 0) << name;
}

TEST(InputScript, RejectsMalformedLinesNamingTheLine)
{
    struct Case
    {
        const char* text;
        const char* error;
    };
    // 86400001 ms is one past 24 hours, the twenty-digit time does not fit 64 bits, and 65536 is
    // one above the highest code accepted above.
    const Case cases[] = {
        {"10 down\n", "line 1: expected"},
        {"0 down ok\n10 down ok extra\n", "line 2: expected"},
        {"-5 down ok\n", "line 1: the time"},
        {"86400001 down ok\n", "line 1: the time"},
        {"99999999999999999999 down ok\n", "line 1: the time"},
        {"1.5 down ok\n", "line 1: the time"},
        {"10 press ok\n", "line 1: the second word"},
        {"10 down 65536\n", "line 1: unknown key"},
        {"10 down OK\n", "line 1: unknown key"},
    };
    for (const Case& c : cases)
    {
        InputScript events;
        std::string error;
        EXPECT_FALSE(Parse(c.text, events, error)) << c.text;
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.text << " gave " << error;
        // Even the valid first line of the second case must leave no event behind.
        EXPECT_TRUE(events.empty());
    }
}
