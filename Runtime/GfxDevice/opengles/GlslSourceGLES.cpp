// Splitting a combined GLSL source into its stage blocks.
#include <cctype>
#include <cstring>

#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"

namespace
{
// Cuts a combined GLSL source into stage blocks by scanning it line by line for preprocessor
// directives, without evaluating any. ExtractDefineBlock uses DirectiveAt first to find the
// opening line and then to count nested conditionals up to the matching "#endif".
// ContainsIdentifier searches the text for whole names and shares IsIdentChar with the directive
// scan, so both agree on where a name ends.
bool IsIdentChar(char c)
{
    // isalnum is undefined for negative values, which a plain char can have for bytes above 127;
    // hence the cast.
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// The directive of the line starting at `pos` ("#ifdef", "#if", "#endif", ...) or "".
std::string DirectiveAt(const std::string& s, size_t pos, size_t* argumentStart)
{
    size_t p = pos;
    while (p < s.size() && (s[p] == ' ' || s[p] == '\t'))
        ++p;
    if (p >= s.size() || s[p] != '#')
        return std::string();
    ++p;
    while (p < s.size() && (s[p] == ' ' || s[p] == '\t'))
        ++p;
    size_t e = p;
    while (e < s.size() && IsIdentChar(s[e]))
        ++e;
    if (argumentStart)
    {
        size_t a = e;
        while (a < s.size() && (s[a] == ' ' || s[a] == '\t'))
            ++a;
        *argumentStart = a;
    }
    return s.substr(p, e - p);
}
} // namespace

std::string glsl::ExtractDefineBlock(const std::string& define, const std::string& source,
                                     std::string* remainder)
{
    // Cleared before `source` is read, so the two must not be the same string.
    if (remainder)
        remainder->clear();
    auto unchanged = [&]()
    {
        if (remainder)
            *remainder = source;
        return std::string();
    };
    // Find the line "#ifdef <define>" whose argument is exactly the define.
    size_t lineStart = 0;
    size_t blockStart = std::string::npos, bodyStart = 0;
    while (lineStart <= source.size())
    {
        size_t arg = 0;
        if (DirectiveAt(source, lineStart, &arg) == "ifdef")
        {
            size_t end = arg;
            while (end < source.size() && IsIdentChar(source[end]))
                ++end;
            // The whole word must match: for VERTEX, a line "#ifdef VERTEX_LIT" is passed over.
            if (source.compare(arg, end - arg, define) == 0 && end - arg == define.size())
            {
                blockStart = lineStart;
                bodyStart = end; // the body keeps the line break after the define
                break;
            }
        }
        const size_t nl = source.find('\n', lineStart);
        if (nl == std::string::npos)
            break;
        lineStart = nl + 1;
    }
    if (blockStart == std::string::npos)
        return unchanged();
    // Find its matching "#endif", keeping nested conditionals whole.
    int depth = 1;
    size_t nl = source.find('\n', blockStart);
    if (nl == std::string::npos)
        return unchanged();
    lineStart = nl + 1;
    while (lineStart < source.size())
    {
        const std::string d = DirectiveAt(source, lineStart, nullptr);
        // Only the "#endif" that brings depth back to 0 closes the block: an inner "#if" raises it
        // to 2, and its own "#endif" lowers it to 1.
        if (d == "if" || d == "ifdef" || d == "ifndef")
            ++depth;
        else if (d == "endif" && --depth == 0)
        {
            std::string body = source.substr(bodyStart, lineStart - bodyStart);
            size_t after = source.find('\n', lineStart);
            // An "#endif" on the last line may lack a line break; the block then runs to the end
            // of the source.
            after = after == std::string::npos ? source.size() : after + 1;
            if (remainder)
                *remainder = source.substr(0, blockStart) + source.substr(after);
            return body;
        }
        nl = source.find('\n', lineStart);
        if (nl == std::string::npos)
            break;
        lineStart = nl + 1;
    }
    return unchanged();
}

// A hit inside a longer name does not end the search: in_TEXCOORD0 inside in_TEXCOORD01 is
// rejected, and the scan goes on one character later.
bool glsl::ContainsIdentifier(const std::string& source, const char* name)
{
    const size_t length = std::strlen(name);
    for (size_t p = source.find(name); p != std::string::npos; p = source.find(name, p + 1))
    {
        const bool startOk = p == 0 || !IsIdentChar(source[p - 1]);
        const bool endOk = p + length >= source.size() || !IsIdentChar(source[p + length]);
        if (startOk && endOk)
            return true;
    }
    return false;
}
