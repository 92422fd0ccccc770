/*
 * Turns the text of a key script into a time-ordered list of events, checking it line by line.
 * Each line is cut into words that point into the caller's text, and these are checked in turn as
 * time, direction and key. The first bad line empties the list and ends the parse with its number
 * in the message. Sorting comes last, so the lines may stand in any order.
 */
#include "Platform/HostProgram/InputScript.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace
{
struct KeyName
{
    const char* m_Name;
    int m_Code;
};

// The remote's platform key codes, as the player's key handler reads them.
const KeyName kKeyNames[] = {
    {"up", 346},    {"down", 347}, {"right", 348}, {"left", 349},     {"ok", 354},
    {"enter", 122}, {"back", 344}, {"exit", 345},  {"smarthub", 333},
};

bool IsSpace(char c)
{
    // The carriage return counts as a blank, so files with CRLF line ends parse the same way.
    return c == ' ' || c == '\t' || c == '\r';
}

// Splits a line into at most `capacity` words; false when there are more.
bool SplitWords(const char* line, size_t length, const char** words, size_t* lengths, size_t capacity,
                size_t& count)
{
    // The words are not terminated, so each is usable only with its length: "250 down ok" gives
    // the lengths 3, 4 and 2.
    count = 0;
    size_t i = 0;
    while (i < length)
    {
        while (i < length && IsSpace(line[i]))
            ++i;
        if (i == length)
            break;
        // Checked only when another word begins, so a line with exactly capacity words passes,
        // trailing blanks included.
        if (count == capacity)
            return false;
        const size_t start = i;
        while (i < length && !IsSpace(line[i]))
            ++i;
        words[count] = line + start;
        lengths[count] = i - start;
        ++count;
    }
    return true;
}

bool ParseNumber(const char* text, size_t length, int64_t maximum, int64_t& value)
{
    // Twelve digits stay far below the 64-bit limit, so the sum cannot overflow before it is
    // compared with the maximum.
    if (length == 0 || length > 12)
        return false;
    value = 0;
    for (size_t i = 0; i < length; ++i)
    {
        // Signs are refused too, so the result is never negative.
        if (text[i] < '0' || text[i] > '9')
            return false;
        value = value * 10 + (text[i] - '0');
    }
    return value <= maximum;
}

// Returns false in every case, so that a caller can report and leave in one statement.
bool Fail(std::string& error, size_t lineNumber, const char* problem)
{
    char text[160];
    std::snprintf(text, sizeof(text), "line %zu: %s", lineNumber, problem);
    error = text;
    return false;
}
} // namespace

// Tries the names first, case-sensitively, and then a number: "ok" and "354" both give 354. An
// empty name matches neither and gives -1.
int InputScriptKeyCode(const char* name, size_t length)
{
    for (const KeyName& key : kKeyNames)
    {
        if (std::strlen(key.m_Name) == length && std::memcmp(key.m_Name, name, length) == 0)
            return key.m_Code;
    }
    int64_t code = 0;
    return ParseNumber(name, length, kInputScriptMaxKeyCode, code) ? static_cast<int>(code) : -1;
}

bool ParseInputScript(const char* text, size_t size, InputScript& events, std::string& error)
{
    events.clear();
    size_t lineNumber = 0;
    size_t position = 0;
    while (position < size)
    {
        const char* line = text + position;
        const void* newline = std::memchr(line, '\n', size - position);
        const size_t length = newline != nullptr ? static_cast<const char*>(newline) - line : size - position;
        // Steps past the newline as well. A last line without one puts the position at size + 1,
        // which ends the loop just the same.
        position += length + 1;
        // Blank and comment lines are counted too, so the number in a message matches the file.
        ++lineNumber;

        // A comment is skipped whatever it holds, so it is recognised before the line is split.
        size_t first = 0;
        while (first < length && IsSpace(line[first]))
            ++first;
        if (first < length && line[first] == '#')
            continue;
        // One slot more than a valid line needs, so a fourth word is seen and refused by the
        // count.
        const char* words[4];
        size_t lengths[4];
        size_t count = 0;
        bool ok = SplitWords(line, length, words, lengths, 4, count);
        if (ok && count == 0)
            continue;
        if (!ok || count != 3)
        {
            events.clear();
            return Fail(error, lineNumber, "expected \"TIME_MS down|up KEY\"");
        }
        InputScriptEvent event;
        if (!ParseNumber(words[0], lengths[0], kInputScriptMaxTimeMs, event.m_TimeMs))
        {
            events.clear();
            return Fail(error, lineNumber, "the time must be a whole number of milliseconds up to one day");
        }
        // The length is compared first, so "downward" does not pass as "down" and memcmp stays
        // within the word.
        if (lengths[1] == 4 && std::memcmp(words[1], "down", 4) == 0)
            event.m_Down = true;
        else if (lengths[1] == 2 && std::memcmp(words[1], "up", 2) == 0)
            event.m_Down = false;
        else
        {
            events.clear();
            return Fail(error, lineNumber, "the second word must be \"down\" or \"up\"");
        }
        event.m_KeyCode = InputScriptKeyCode(words[2], lengths[2]);
        if (event.m_KeyCode < 0)
        {
            events.clear();
            return Fail(error, lineNumber, "unknown key name");
        }
        // The limit itself is allowed; the next valid event fails the whole script.
        if (events.size() == kInputScriptMaxEvents)
        {
            events.clear();
            return Fail(error, lineNumber, "too many events");
        }
        events.push_back(event);
    }
    // The replay waits for the events one after another, so an early event left behind a late one
    // would be sent late.
    std::stable_sort(events.begin(), events.end(),
                     [](const InputScriptEvent& a, const InputScriptEvent& b)
                     { return a.m_TimeMs < b.m_TimeMs; });
    return true;
}
