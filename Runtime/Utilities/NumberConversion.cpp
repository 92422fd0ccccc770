/*
 * Converts decimal text to integers and numbers to text through shared templates. The parsers go
 * through ParseMagnitude, which accumulates in uint64_t up to a limit given by its caller;
 * ParseSigned and ParseUnsigned then apply the sign and narrow the result. No error is reported:
 * text without leading digits gives 0, and trailing characters are ignored.
 */
#include "Runtime/Utilities/NumberConversion.h"

#include <charconv>
#include <limits>

namespace
{
bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Reads the sign and the magnitude, saturating the magnitude at `limit`.
uint64_t ParseMagnitude(std::string_view text, uint64_t limit, bool& negative)
{
    size_t i = 0;
    while (i < text.size() && IsSpace(text[i]))
        ++i;
    negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
    {
        negative = text[i] == '-';
        ++i;
    }
    uint64_t magnitude = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    {
        const uint64_t digit = static_cast<uint64_t>(text[i] - '0');
        // Tested by division before multiplying, so the product cannot wrap. With limit 2147483648
        // and magnitude 214748364, a digit 8 passes and gives exactly the limit, while a digit 9
        // compares against 214748363 and saturates.
        if (magnitude > (limit - digit) / 10)
            magnitude = limit; // keep consuming the digits, the value stays at the limit
        else
            magnitude = magnitude * 10 + digit;
    }
    return magnitude;
}

template <class Signed>
Signed ParseSigned(std::string_view text)
{
    // The magnitude of the minimum is one more than the maximum.
    const uint64_t maxMagnitude = static_cast<uint64_t>(std::numeric_limits<Signed>::max()) + 1;
    bool negative;
    const uint64_t magnitude = ParseMagnitude(text, maxMagnitude, negative);
    // The minimum is returned by name because its magnitude, 2147483648 for int, does not fit the
    // positive range and could not be cast and then negated.
    if (negative)
        return magnitude == maxMagnitude ? std::numeric_limits<Signed>::min()
                                         : -static_cast<Signed>(magnitude);
    return magnitude >= maxMagnitude ? std::numeric_limits<Signed>::max() : static_cast<Signed>(magnitude);
}

template <class Unsigned>
Unsigned ParseUnsigned(std::string_view text)
{
    bool negative;
    const uint64_t magnitude = ParseMagnitude(text, std::numeric_limits<Unsigned>::max(), negative);
    return negative ? 0 : static_cast<Unsigned>(magnitude);
}

template <class T>
ZeltaStr ToText(T value)
{
    // Ample for the longest results: 20 characters for a 64-bit integer, 24 for a double in
    // shortest form. to_chars writes no terminator, so result.ptr marks the end.
    char buffer[64];
    const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    return ZeltaStr(buffer, result.ptr);
}
} // namespace

int StringToInt(std::string_view text)
{
    return ParseSigned<int>(text);
}

int64_t StringToInt64(std::string_view text)
{
    return ParseSigned<int64_t>(text);
}

uint32_t StringToUInt32(std::string_view text)
{
    return ParseUnsigned<uint32_t>(text);
}

uint64_t StringToUInt64(std::string_view text)
{
    return ParseUnsigned<uint64_t>(text);
}

ZeltaStr IntToString(int value)
{
    return ToText(value);
}

ZeltaStr UnsignedIntToString(unsigned int value)
{
    return ToText(value);
}

ZeltaStr Int64ToString(int64_t value)
{
    return ToText(value);
}

ZeltaStr UnsignedInt64ToString(uint64_t value)
{
    return ToText(value);
}

ZeltaStr FloatToString(float value)
{
    // T stays float here: 0.1f gives "0.1", whereas widening it to double first would print the
    // extra digits of the double.
    return ToText(value);
}

ZeltaStr DoubleToString(double value)
{
    return ToText(value);
}
