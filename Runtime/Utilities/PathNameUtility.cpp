/*
 * Joins, splits and tests paths purely as text; nothing here touches the file system or resolves
 * "." and "..". The functions take views and build new strings, except ConvertSeparatorsToZelta,
 * which rewrites its argument in place. Only '/' is treated as a separator, so a path with
 * backslashes has to be converted before it is split.
 */
#include "Runtime/Utilities/PathNameUtility.h"

#include <cstring>

namespace
{
ZeltaStr ToStr(std::string_view text)
{
    return ZeltaStr(text.data(), text.size());
}

const char kInvalidFilenameChars[] = "/?<>\\:*|\"";
} // namespace

ZeltaStr AppendPathName(std::string_view a, std::string_view b)
{
    // An empty side adds no separator, so joining "" and "b" gives "b" and not "/b".
    if (a.empty())
        return ToStr(b);
    if (b.empty())
        return ToStr(a);
    const bool aSlash = a.back() == '/';
    const bool bSlash = b.front() == '/';
    ZeltaStr result;
    result.reserve(a.size() + b.size() + 1);
    result.append(a.data(), a.size());
    // Exactly one '/' ends up at the joint: "a/" with "/b", "a" with "/b" and "a" with "b" all
    // give "a/b". Further slashes at the joint are kept, so "a//" with "b" gives "a//b".
    if (aSlash && bSlash)
        result.append(b.data() + 1, b.size() - 1);
    else if (aSlash || bSlash)
        result.append(b.data(), b.size());
    else
        result.append(1, '/').append(b.data(), b.size());
    return result;
}

ZeltaStr AppendPathNameExtension(std::string_view path, std::string_view extension)
{
    ZeltaStr result = ToStr(path);
    // The dot is added here, so the extension is passed without one: "a" and "txt" give "a.txt".
    if (!extension.empty())
        result.append(1, '.').append(extension.data(), extension.size());
    return result;
}

ZeltaStr GetPathNameExtension(std::string_view path)
{
    // Scans backwards and stops at the first '/', so a dot in a folder name does not count:
    // "a.b/c" has no extension. A leading dot does count: ".cfg" gives "cfg".
    for (size_t i = path.size(); i > 0; --i)
    {
        const char c = path[i - 1];
        if (c == '/')
            return ZeltaStr();
        if (c == '.')
            return ToStr(path.substr(i));
    }
    return ZeltaStr();
}

ZeltaStr DeletePathNameExtension(std::string_view path)
{
    const size_t dot = path.rfind('.');
    if (dot == std::string_view::npos)
        return ToStr(path);
    const size_t slash = path.rfind('/');
    // The last dot belongs to a folder when a slash follows it: "a.b/c" comes back whole, while
    // "a/b.c" becomes "a/b".
    if (slash != std::string_view::npos && slash > dot)
        return ToStr(path);
    return ToStr(path.substr(0, dot));
}

ZeltaStr GetLastPathNameComponent(std::string_view path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string_view::npos)
        return ToStr(path);
    return ToStr(path.substr(slash + 1));
}

ZeltaStr DeleteLastPathNameComponent(std::string_view path)
{
    // For "/a/b//c//", end drops from 9 to 7, separator stops at 6 just after a slash, and
    // parentEnd goes from 5 to 4, which leaves "/a/b".
    size_t end = path.size();
    while (end > 0 && path[end - 1] == '/')
        --end;
    // The separator before the last component.
    size_t separator = end;
    while (separator > 0 && path[separator - 1] != '/')
        --separator;
    if (separator == 0)
        return ZeltaStr();
    // Drop it with every '/' directly before it.
    size_t parentEnd = separator - 1;
    while (parentEnd > 0 && path[parentEnd - 1] == '/')
        --parentEnd;
    // Only slashes precede the last component, so the parent is the root; without this case "/a"
    // would give "", the result for a path with no parent.
    if (parentEnd == 0)
        return ZeltaStr("/");
    return ToStr(path.substr(0, parentEnd));
}

ZeltaStr DeleteLastPathNameComponentWithAnySlash(std::string_view path)
{
    return DeleteLastPathNameComponent(path);
}

ZeltaStr DeleteFirstPathNameComponent(std::string_view path)
{
    // A leading '/' ends an empty first component: "/a/b" gives "a/b", and "a/b" gives "b".
    const size_t slash = path.find('/');
    if (slash == std::string_view::npos)
        return ZeltaStr();
    return ToStr(path.substr(slash + 1));
}

ZeltaStr StandardizePathName(std::string_view path)
{
    if (path.size() > 1 && path[0] == '/' && path[1] != '/')
        return ToStr(path.substr(1));
    return ToStr(path);
}

bool IsPathNameVisible(std::string_view path)
{
    if (path.empty())
        return false;
    // True at the beginning and after each '/', so "a.b" is visible while "a/.b", "./a" and "../a"
    // are not.
    bool componentStart = true;
    for (const char c : path)
    {
        if (componentStart && c == '.')
            return false;
        componentStart = c == '/';
    }
    return true;
}

bool HasParentPathNameComponent(std::string_view path)
{
    size_t start = 0;
    // The bound includes path.size() so that the empty component after a trailing '/' is still
    // visited; start then becomes size + 1 and the loop ends.
    while (start <= path.size())
    {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos)
            end = path.size();
        if (path.substr(start, end - start) == "..")
            return true;
        start = end + 1;
    }
    return false;
}

void ConvertSeparatorsToZelta(char* text)
{
    if (text == nullptr)
        return;
    for (; *text != '\0'; ++text)
    {
        if (*text == '\\')
            *text = '/';
    }
}

void ConvertSeparatorsToZelta(ZeltaStr& text)
{
    for (char& c : text)
    {
        if (c == '\\')
            c = '/';
    }
}

ZeltaStr SkipPathPrefix(std::string_view path, const char* prefix, size_t prefixLength, bool prefixIsAbsolute)
{
    // The length is the caller's; never read past the prefix text.
    const std::string_view prefixText =
        prefix != nullptr ? std::string_view(prefix, strnlen(prefix, prefixLength)) : std::string_view();
    size_t position;
    if (prefixIsAbsolute)
    {
        // substr clamps to the length of the path, so a path shorter than the prefix compares
        // unequal and is returned whole.
        if (path.substr(0, prefixText.size()) != prefixText)
            return ToStr(path);
        position = prefixText.size();
    }
    else
    {
        const size_t found = path.find(prefixText);
        if (found == std::string_view::npos)
            return ToStr(path);
        position = found + prefixText.size();
    }
    // Leaves a relative remainder: "/data/app//x" without "/data/app" gives "x". An empty prefix
    // matches at 0, so then just the leading slashes are dropped.
    while (position < path.size() && path[position] == '/')
        ++position;
    return ToStr(path.substr(position));
}

const char* GetInvalidFilenameChars()
{
    return kInvalidFilenameChars;
}

bool IsValidFileNameSymbol(char c)
{
    // The terminator counts as invalid too (a plain strchr would find it in every string).
    return c != '\0' && std::memchr(kInvalidFilenameChars, c, sizeof(kInvalidFilenameChars) - 1) == nullptr;
}
