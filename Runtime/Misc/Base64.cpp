/*
 * Converts bytes to base64 text and back by regrouping 8-bit bytes as 6-bit digits. Decoding
 * reports no error: it returns what it had decoded before the first character that is not a digit.
 */
#include "Runtime/Misc/Base64.h"

#include <cstdint>

namespace
{
// The position of a character is its digit value, so this order must match DecodeDigit.
const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int DecodeDigit(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}
} // namespace

ZeltaStr Base64Encode(std::string_view bytes)
{
    ZeltaStr out;
    // Rounds up to whole groups: 4 bytes reserve 8 characters.
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3)
    {
        // The uint8_t casts stop a negative char from spreading its sign bits over the group.
        const uint32_t group = uint32_t(uint8_t(bytes[i])) << 16 | uint32_t(uint8_t(bytes[i + 1])) << 8 |
                               uint32_t(uint8_t(bytes[i + 2]));
        out += kAlphabet[(group >> 18) & 63];
        out += kAlphabet[(group >> 12) & 63];
        out += kAlphabet[(group >> 6) & 63];
        out += kAlphabet[group & 63];
    }
    const size_t rest = bytes.size() - i;
    if (rest != 0)
    {
        // One remaining byte 'A' (65) gives the digits 16 and 16, hence "QQ==".
        uint32_t group = uint32_t(uint8_t(bytes[i])) << 16;
        if (rest == 2)
            group |= uint32_t(uint8_t(bytes[i + 1])) << 8;
        out += kAlphabet[(group >> 18) & 63];
        out += kAlphabet[(group >> 12) & 63];
        out += rest == 2 ? kAlphabet[(group >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

ZeltaStr Base64Decode(std::string_view text)
{
    ZeltaStr out;
    out.reserve(text.size() / 4 * 3 + 3);
    uint32_t bits = 0;
    int bitCount = 0;
    for (char c : text)
    {
        const int digit = DecodeDigit(c);
        if (digit < 0)
            break;
        // Old bits fall off the top; only the lowest bitCount bits are still pending.
        bits = (bits << 6) | uint32_t(digit);
        bitCount += 6;
        if (bitCount >= 8)
        {
            bitCount -= 8;
            out += char((bits >> bitCount) & 0xFF);
        }
    }
    return out;
}
