#pragma once
// Engine paths use '/' as separator on every platform. Other parts of the engine rely on the exact
// results of these functions (where a slash goes, what counts as an extension).
#include <cstddef>
#include <string_view>

#include "Runtime/Core/ZeltaStr.h"

ZeltaStr AppendPathName(std::string_view a, std::string_view b);
ZeltaStr AppendPathNameExtension(std::string_view path, std::string_view extension);
// Everything after the last '.' of the last component, letter case kept; "" when it has none.
ZeltaStr GetPathNameExtension(std::string_view path);
ZeltaStr DeletePathNameExtension(std::string_view path);
// Everything after the last '/' ("" when the path ends with '/'), or the whole path.
ZeltaStr GetLastPathNameComponent(std::string_view path);
// The parent: "/a/b//c//" gives "/a/b", "/a/" gives "/", "a" and "/" give "".
ZeltaStr DeleteLastPathNameComponent(std::string_view path);
ZeltaStr DeleteLastPathNameComponentWithAnySlash(std::string_view path);
ZeltaStr DeleteFirstPathNameComponent(std::string_view path);
// Drops the leading '/' of a path that starts with exactly one and is longer than it.
ZeltaStr StandardizePathName(std::string_view path);
// False for "" and for paths in which some component starts with '.'.
bool IsPathNameVisible(std::string_view path);
// True when some component is exactly "..": such a path can leave the folder it is joined to.
bool HasParentPathNameComponent(std::string_view path);

void ConvertSeparatorsToZelta(char* text);
void ConvertSeparatorsToZelta(ZeltaStr& text);

// absolute: the path must start with the prefix; otherwise the first occurrence of the prefix is
// skipped. Then any '/' after it. A path without the prefix is returned unchanged.
ZeltaStr SkipPathPrefix(std::string_view path, const char* prefix, size_t prefixLength,
                        bool prefixIsAbsolute);

// The characters a file name may not contain.
const char* GetInvalidFilenameChars();
bool IsValidFileNameSymbol(char c);

// This platform's own separator is '/' as well, so the platform forms are the engine forms.
inline ZeltaStr PlatformAppendPathName(std::string_view a, std::string_view b)
{
    return AppendPathName(a, b);
}
inline ZeltaStr PlatformGetLastPathNameComponent(std::string_view path)
{
    return GetLastPathNameComponent(path);
}
inline ZeltaStr PlatformDeleteLastPathNameComponent(std::string_view path)
{
    return DeleteLastPathNameComponent(path);
}
inline ZeltaStr PlatformGetPathNameExtension(std::string_view path)
{
    return GetPathNameExtension(path);
}
inline ZeltaStr PlatformDeletePathNameExtension(std::string_view path)
{
    return DeletePathNameExtension(path);
}
inline ZeltaStr PlatformAppendPathNameExtension(std::string_view path, std::string_view extension)
{
    return AppendPathNameExtension(path, extension);
}
