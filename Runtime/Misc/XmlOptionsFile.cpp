// The preferences file: a "zelta_prefs" root holding one "pref" element per value, ints in decimal,
// floats with nine significant digits (enough for every float to read back unchanged), strings in
// base64. It is parsed with TinyXML.
#include "Runtime/Misc/XmlOptions.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <tinyxml.h>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/Base64.h"
#include "Runtime/Utilities/StringFormat.h"
#include "Runtime/Utilities/StringUtilities.h"

namespace
{
// Keys that cannot stand in an XML attribute even escaped are stored in base64 and marked so.
const char kNameEncodingAttribute[] = "name_encoding";

// Whether `text` is well-formed UTF-8 made only of characters an XML 1.0 document may hold.
bool IsXmlCharacterText(std::string_view text)
{
    size_t i = 0;
    while (i < text.size())
    {
        const uint8_t lead = uint8_t(text[i]);
        uint32_t code;
        size_t length;
        if (lead < 0x80)
        {
            code = lead;
            length = 1;
        }
        else if (lead >= 0xC2 && lead <= 0xDF)
        {
            code = lead & 0x1F;
            length = 2;
        }
        else if (lead >= 0xE0 && lead <= 0xEF)
        {
            code = lead & 0x0F;
            length = 3;
        }
        else if (lead >= 0xF0 && lead <= 0xF4)
        {
            code = lead & 0x07;
            length = 4;
        }
        else
        {
            return false;
        }
        if (i + length > text.size())
            return false;
        for (size_t k = 1; k < length; ++k)
        {
            const uint8_t next = uint8_t(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (next & 0x3F);
        }
        const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
        const bool allowed = code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF) ||
                             (code >= 0xE000 && code <= 0xFFFD) || (code >= 0x10000 && code <= 0x10FFFF);
        if (overlong || !allowed)
            return false;
        i += length;
    }
    return true;
}

void AppendEscaped(ZeltaStr& out, std::string_view text)
{
    for (char c : text)
    {
        switch (c)
        {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&apos;";
            break;
        // A parser turns raw white space in an attribute into spaces; references keep it.
        case '\t':
            out += "&#9;";
            break;
        case '\n':
            out += "&#10;";
            break;
        case '\r':
            out += "&#13;";
            break;
        default:
            out += c;
            break;
        }
    }
}

const char* TypeName(int kind)
{
    switch (kind)
    {
    case PrefValue::kInt:
        return "int";
    case PrefValue::kFloat:
        return "float";
    default:
        return "string";
    }
}

// Decimal integer: leading white space and a sign, up to the first other character.
int32_t ParseInt(const char* text)
{
    const long long value = strtoll(text, nullptr, 10);
    return int32_t(value < INT_MIN ? INT_MIN : value > INT_MAX ? INT_MAX : value);
}

// The forms the writer produces: sign, digits, fraction, exponent; and "inf" and "nan", which it
// prints for those values.
float ParseFloat(const char* text)
{
    const char* p = text;
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r')
        ++p;
    const char* start = p;
    if (*p == '+' || *p == '-')
        ++p;
    if (StrNICmp(p, "inf", 3) == 0)
        return *start == '-' ? -INFINITY : INFINITY;
    if (StrNICmp(p, "nan", 3) == 0)
        return NAN;
    const char* digits = p;
    while (*p >= '0' && *p <= '9')
        ++p;
    if (*p == '.')
    {
        ++p;
        while (*p >= '0' && *p <= '9')
            ++p;
    }
    if (p == digits)
        return 0.0f;
    if (*p == 'e' || *p == 'E')
    {
        const char* exponent = p + 1;
        if (*exponent == '+' || *exponent == '-')
            ++exponent;
        if (*exponent >= '0' && *exponent <= '9')
        {
            p = exponent;
            while (*p >= '0' && *p <= '9')
                ++p;
        }
    }
    const ZeltaStr number(start, size_t(p - start));
    return strtof(number.c_str(), nullptr);
}

bool ReadWholeFile(const char* path, ZeltaStr& out)
{
    FILE* file = fopen(path, "rb");
    if (file == nullptr)
        return false;
    char buffer[16384];
    size_t read;
    while ((read = fread(buffer, 1, sizeof(buffer), file)) != 0)
        out.append(buffer, read);
    const bool failed = ferror(file) != 0;
    fclose(file);
    return !failed;
}

bool WriteAll(int fd, const char* data, size_t size)
{
    while (size != 0)
    {
        const ssize_t written = write(fd, data, size);
        if (written < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        size -= size_t(written);
    }
    return true;
}

void SyncFolderOf(const char* path)
{
    ZeltaStr folder(path);
    const size_t slash = folder.rfind('/');
    folder = slash == ZeltaStr::npos ? ZeltaStr(".") : slash == 0 ? ZeltaStr("/") : folder.substr(0, slash);
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0)
    {
        fsync(fd);
        close(fd);
    }
}
} // namespace

ZeltaStr XmlOptions::GetAsString() const
{
    ZeltaStr out = "<zelta_prefs version_major=\"1\" version_minor=\"1\">\n";
    for (const Map::value_type& entry : m_Values)
    {
        const PrefValue& value = entry.second;
        if (value.kind == PrefValue::kInvalid)
            continue;
        out += "\t<pref name=\"";
        const bool encodeName = !IsXmlCharacterText(entry.first);
        if (encodeName)
            out += Base64Encode(entry.first);
        else
            AppendEscaped(out, entry.first);
        out += "\" type=\"";
        out += TypeName(value.kind);
        out += '"';
        if (encodeName)
        {
            out += ' ';
            out += kNameEncodingAttribute;
            out += "=\"base64\"";
        }
        out += '>';
        if (value.kind == PrefValue::kInt)
        {
            out += Format("%d", int(value.intValue));
        }
        else if (value.kind == PrefValue::kFloat)
        {
            // Nine significant digits make every float read back as the same float.
            out += Format("%.9g", double(value.floatValue));
        }
        else
        {
            out += Base64Encode(value.stringValue);
        }
        out += "</pref>\n";
    }
    out += "</zelta_prefs>";
    return out;
}

bool XmlOptions::Save(const char* path) const
{
    // The old file stays in place until the new one is complete on disk, so a crash, a full disk or
    // a power cut during the save leaves one of the two whole.
    const ZeltaStr text = GetAsString();
    ZeltaStr temporary = ZeltaStr(path) + ".XXXXXX";
    const int fd = mkstemp(temporary.data());
    if (fd < 0)
    {
        ErrorString(Format("Failed to save the player preferences to '%s': %s", path, strerror(errno)));
        return false;
    }
    fchmod(fd, 0644);
    const bool written = WriteAll(fd, text.data(), text.size()) && fsync(fd) == 0;
    const int writeError = errno;
    const bool closed = close(fd) == 0;
    if (!written || !closed || rename(temporary.c_str(), path) != 0)
    {
        const int error = !written ? writeError : errno;
        unlink(temporary.c_str());
        ErrorString(Format("Failed to save the player preferences to '%s': %s", path, strerror(error)));
        return false;
    }
    SyncFolderOf(path);
    return true;
}

bool XmlOptions::Load(const char* path)
{
    ZeltaStr text;
    if (!ReadWholeFile(path, text))
        return false;
    return LoadFromText(text);
}

bool XmlOptions::LoadFromText(std::string_view text)
{
    // Other programs can write the file. Debian's TinyXML reads past the end of its buffer on a
    // multi-byte sequence cut short, so only text an XML document may hold reaches it (the writer
    // never produces anything else, and a conforming parser refuses the rest anyway).
    if (!IsXmlCharacterText(text))
        return false;
    const ZeltaStr terminated(text);
    TiXmlDocument document;
    document.Parse(terminated.c_str(), nullptr, TIXML_ENCODING_UTF8);
    if (document.Error())
        return false;
    return ProcessElements(document);
}

bool XmlOptions::ProcessElements(const TiXmlDocument& document)
{
    const TiXmlElement* root = document.FirstChildElement();
    if (root == nullptr)
        return false;
    int versionMajor = 0;
    int versionMinor = 0;
    root->QueryIntAttribute("version_major", &versionMajor);
    root->QueryIntAttribute("version_minor", &versionMinor);
    const bool stringsInBase64 = versionMajor > 0 && versionMinor > 0;

    for (const TiXmlElement* element = root->FirstChildElement("pref"); element != nullptr;
         element = element->NextSiblingElement("pref"))
    {
        const char* text = element->GetText();
        const char* name = element->Attribute("name");
        const char* type = element->Attribute("type");
        if (name == nullptr || type == nullptr)
            continue;
        ZeltaStr key(name);
        const char* nameEncoding = element->Attribute(kNameEncodingAttribute);
        if (nameEncoding != nullptr && StrICmp(nameEncoding, "base64") == 0)
            key = Base64Decode(key);

        PrefValue value;
        if (StrICmp(type, "int") == 0)
        {
            if (text == nullptr)
                continue;
            value.kind = PrefValue::kInt;
            value.intValue = ParseInt(text);
        }
        else if (StrICmp(type, "float") == 0)
        {
            if (text == nullptr)
                continue;
            value.kind = PrefValue::kFloat;
            value.floatValue = ParseFloat(text);
        }
        else if (StrICmp(type, "string") == 0)
        {
            // An element without text is the empty string the writer wrote for it.
            value.kind = PrefValue::kString;
            if (text != nullptr)
                value.stringValue = stringsInBase64 ? Base64Decode(text) : ZeltaStr(text);
        }
        else
        {
            continue;
        }
        m_Values[key] = value;
    }
    return true;
}
