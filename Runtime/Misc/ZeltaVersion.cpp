/*
 * Turns version text into five integers, then prints and compares them. The constructor walks the
 * text once, filling one slot per loop step, with a single cursor carrying the position from slot
 * to slot. Text that ends early is accepted; a wrong character is logged and stops the walk.
 * Comparisons read the slots from the front, so slot order is also precedence.
 */
#include "Runtime/Misc/ZeltaVersion.h"

#include <climits>
#include <cstring>

#include "Runtime/Core/EngineVersion.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/StringFormat.h"
#include "Runtime/Utilities/StringUtilities.h"

namespace
{
// A letter's index is its ReleaseType value, for parsing and printing alike, so the order must
// follow the enum.
const char kReleaseLetters[] = "abfpx";

void ReportInvalid(const char* expected, char got)
{
    ErrorString(Format("Invalid version provided - %s or end of string expected, got %c", expected, got));
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}
} // namespace

ZeltaVersion::ZeltaVersion(std::string_view text)
{
    // Everything starts at 0, so a fault leaves the numbers after it at 0 (release type alpha).
    for (int& number : m_Numbers)
        number = 0;
    size_t at = 0;
    const auto atEnd = [&] { return at >= text.size() || text[at] == '\0'; };
    for (int position = 0; position < 5; ++position)
    {
        if (position == 1 || position == 2)
        {
            if (atEnd())
                continue;
            // A letter cannot stand in for a missing revision: "5.4b7" stops here at 'b' and stays
            // 5.4.0 alpha.
            if (text[at] != '.')
            {
                ReportInvalid("separator (.)", text[at]);
                return;
            }
            ++at;
        }
        if (position == 3)
        {
            // Text without a letter counts as a final release: "5.4" gives 5, 4, 0, kFinal, 0.
            if (atEnd())
            {
                m_Numbers[3] = kFinal;
                continue;
            }
            const char letter = ToLowerAscii(text[at]);
            // strchr also matches the string's terminator, which would give index 5, hence the
            // test for a null letter.
            const char* found = letter != '\0' ? strchr(kReleaseLetters, letter) : nullptr;
            if (found == nullptr)
            {
                ReportInvalid("release type(a|b|f|p|x)", text[at]);
                return;
            }
            m_Numbers[3] = int(found - kReleaseLetters);
            ++at;
            // An experimental build carries a feature name rather than a build number.
            if (m_Numbers[3] == kExperimental)
                return;
            continue;
        }
        if (atEnd())
            continue;
        if (!IsDigit(text[at]))
        {
            ReportInvalid("number digit(0 - 9)", text[at]);
            return;
        }
        // Wide enough for one more digit after the cap: INT_MAX * 10 + 9 still fits.
        long long value = 0;
        while (!atEnd() && IsDigit(text[at]))
        {
            // Saturates rather than overflowing on absurdly long numbers.
            value = value * 10 + (text[at] - '0');
            if (value > INT_MAX)
                value = INT_MAX;
            ++at;
        }
        m_Numbers[position] = int(value);
    }
}

ZeltaStr ZeltaVersion::ToString() const
{
    return Format("%d.%d.%d%c%d", m_Numbers[0], m_Numbers[1], m_Numbers[2],
                  kReleaseLetters[m_Numbers[3] >= 0 && m_Numbers[3] < 5 ? m_Numbers[3] : kFinal],
                  m_Numbers[4]);
}

bool ZeltaVersion::operator==(const ZeltaVersion& other) const
{
    for (int i = 0; i < 5; ++i)
    {
        if (m_Numbers[i] != other.m_Numbers[i])
            return false;
    }
    return true;
}

// The first differing slot decides: 5.4.0b7 is below 5.4.0f1 because the release types compare as
// 1 < 2.
bool ZeltaVersion::operator<(const ZeltaVersion& other) const
{
    for (int i = 0; i < 5; ++i)
    {
        if (m_Numbers[i] != other.m_Numbers[i])
            return m_Numbers[i] < other.m_Numbers[i];
    }
    return false;
}

const ZeltaVersion& ZeltaVersion::GetCurrentVersion()
{
    static const ZeltaVersion s_Current(kZeltaEngineVersion);
    return s_Current;
}
