/*
 * Makes untrusted names printable on one line and points engine messages at standard error.
 * EscapeName walks a name from front to back and asks GetUtf8SequenceLength at each position
 * whether a whole valid character starts there. It then copies the character, or writes an escape
 * and moves on past it.
 */
#include "Tools/Common/ToolText.h"

#include "Runtime/Logging/ConsoleOutput.h"

size_t GetUtf8SequenceLength(std::string_view text)
{
    if (text.empty())
        return 0;
    const unsigned char lead = static_cast<unsigned char>(text[0]);
    size_t length = 0;
    uint32_t codePoint = 0;
    if (lead < 0x80)
        return 1;
    // C0 and C1 could only begin overlong forms and bytes above F4 only values past U+10FFFF, so
    // they are refused at once.
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2, codePoint = lead & 0x1F;
    else if (lead >= 0xE0 && lead <= 0xEF)
        length = 3, codePoint = lead & 0x0F;
    else if (lead >= 0xF0 && lead <= 0xF4)
        length = 4, codePoint = lead & 0x07;
    else
        return 0;
    if (text.size() < length)
        return 0;
    for (size_t i = 1; i < length; ++i)
    {
        const unsigned char next = static_cast<unsigned char>(text[i]);
        if ((next & 0xC0) != 0x80)
            return 0;
        // Each continuation byte adds six bits: E2 82 AC builds 0x2, 0x82, then 0x20AC.
        codePoint = codePoint << 6 | (next & 0x3F);
    }
    // The lead byte alone does not rule these out: E0 80 AF decodes to 0x2F, which is below 0x800
    // and so refused.
    const bool overlong = (length == 3 && codePoint < 0x800) || (length == 4 && codePoint < 0x10000);
    if (overlong || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        return 0;
    return length;
}

namespace
{
// Always two digits, so byte 0x1B gives \x1b.
void AppendHexByte(ZeltaStr& out, unsigned char byte)
{
    static const char kDigits[] = "0123456789abcdef";
    out += "\\x";
    out += kDigits[byte >> 4];
    out += kDigits[byte & 0xF];
}
} // namespace

ZeltaStr EscapeName(std::string_view name)
{
    ZeltaStr out;
    out.reserve(name.size());
    for (size_t i = 0; i < name.size();)
    {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        const size_t length = GetUtf8SequenceLength(name.substr(i));
        // C1 controls are two bytes in UTF-8 (U+0080 to U+009F) and act like escape sequences.
        const bool c1Control = length == 2 && c == 0xC2 && static_cast<unsigned char>(name[i + 1]) < 0xA0;
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\t')
            out += "\\t";
        else if (c == '\r')
            out += "\\r";
        else if (c < 0x20 || c == 0x7F || length == 0)
            AppendHexByte(out, c);
        else if (c1Control)
        {
            AppendHexByte(out, c);
            AppendHexByte(out, static_cast<unsigned char>(name[i + 1]));
        }
        else
        {
            out.append(name.data() + i, length);
            i += length;
            continue;
        }
        // An invalid byte is skipped alone, so decoding resumes at the very next byte and a valid
        // character after it survives.
        i += c1Control ? 2 : 1;
    }
    return out;
}

void SendEngineMessagesToStandardError()
{
    SetConsoleFile(stderr);
}
