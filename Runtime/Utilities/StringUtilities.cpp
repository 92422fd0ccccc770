/*
 * Provides the ASCII text comparisons, trimming and case folding that other engine code builds on.
 * The view-based tests check sizes first and then compare the matching slice, while the three
 * C-string functions share Compare, which differs only in case folding and in the count it is
 * given. Folding works byte by byte without a locale, so bytes of multi-byte characters pass
 * through unchanged.
 */
#include "Runtime/Utilities/StringUtilities.h"

namespace
{
bool EqualsCaseInsensitive(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
    {
        if (ToLowerAscii(a[i]) != ToLowerAscii(b[i]))
            return false;
    }
    return true;
}

template <bool FoldCase>
int Compare(const char* a, const char* b, size_t count)
{
    // Runs before count is looked at, so a null text sorts before "" even with a count of 0; two
    // nulls are equal.
    if (a == nullptr || b == nullptr)
        return (a == nullptr ? 0 : 1) - (b == nullptr ? 0 : 1);
    for (size_t i = 0; i < count; ++i)
    {
        char ca = a[i];
        char cb = b[i];
        if (FoldCase)
        {
            ca = ToLowerAscii(ca);
            cb = ToLowerAscii(cb);
        }
        // Plain char may be signed, so the cast is what makes a byte such as 0xC3 sort after 'z'.
        if (ca != cb)
            return static_cast<unsigned char>(ca) < static_cast<unsigned char>(cb) ? -1 : 1;
        // Both characters are equal here, so a terminator means that both texts end together;
        // going on would read past them.
        if (ca == '\0')
            return 0;
    }
    return 0;
}
} // namespace

bool BeginsWith(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && text.substr(0, prefix.size()) == prefix;
}

bool BeginsWithCaseInsensitive(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && EqualsCaseInsensitive(text.substr(0, prefix.size()), prefix);
}

bool EndsWith(std::string_view text, std::string_view suffix)
{
    // The size test must come first: without it the subtraction would wrap to a huge offset and
    // substr would throw.
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

bool EndsWithCaseInsensitive(std::string_view text, std::string_view suffix)
{
    return text.size() >= suffix.size() &&
           EqualsCaseInsensitive(text.substr(text.size() - suffix.size()), suffix);
}

int StrCmp(const char* a, const char* b)
{
    return Compare<false>(a, b, static_cast<size_t>(-1));
}

int StrICmp(const char* a, const char* b)
{
    // The largest size_t serves as no limit, so the terminators end the comparison. Folding goes
    // to lower case, which puts '_' before the letters, whereas StrCmp puts it after 'Z'.
    return Compare<true>(a, b, static_cast<size_t>(-1));
}

int StrNICmp(const char* a, const char* b, size_t count)
{
    return Compare<true>(a, b, count);
}

ZeltaStr TrimChars(std::string_view text, std::string_view chars)
{
    const size_t first = text.find_first_not_of(chars);
    // Text made up only of the given characters, or empty text, gives "".
    if (first == std::string_view::npos)
        return ZeltaStr();
    const size_t last = text.find_last_not_of(chars);
    return ZeltaStr(text.data() + first, last - first + 1);
}

bool IsStringNumber(std::string_view text)
{
    size_t i = 0;
    if (!text.empty() && (text[0] == '+' || text[0] == '-'))
        i = 1;
    // Rejects "" as well as a lone sign. The range is not checked, so a number that passes may
    // still saturate in StringToInt.
    if (i == text.size())
        return false;
    for (; i < text.size(); ++i)
    {
        if (text[i] < '0' || text[i] > '9')
            return false;
    }
    return true;
}

ZeltaStr ToLower(std::string_view text)
{
    ZeltaStr result(text.data(), text.size());
    for (char& c : result)
        c = ToLowerAscii(c);
    return result;
}

ZeltaStr ToUpper(std::string_view text)
{
    ZeltaStr result(text.data(), text.size());
    for (char& c : result)
        c = ToUpperAscii(c);
    return result;
}
