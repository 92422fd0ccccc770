#include "Runtime/VirtualFileSystem/FileSystemPathRelation.h"

#include <cstring>

#include "Runtime/Utilities/StringUtilities.h"
#include "Runtime/VirtualFileSystem/FileEntryData.h"
#include "Runtime/VirtualFileSystem/FileSystemHandler.h"

namespace
{
ZeltaStr WithoutTrailingSlashes(ZeltaStr path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}
} // namespace

bool IsSameOrInsidePath(FileSystemHandler& handler, const char* inner, const char* outer)
{
    const ZeltaStr a = WithoutTrailingSlashes(handler.ToAbsolute(inner));
    const ZeltaStr b = WithoutTrailingSlashes(handler.ToAbsolute(outer));
    const bool foldCase = std::strcmp(handler.Name(), "MemoryFileSystem") == 0;
    if (a.size() < b.size())
        return false;
    const bool prefixMatches = foldCase ? StrNICmp(a.c_str(), b.c_str(), b.size()) == 0
                                        : std::memcmp(a.data(), b.data(), b.size()) == 0;
    if (!prefixMatches)
        return false;
    return a.size() == b.size() || a[b.size()] == '/' || (!b.empty() && b.back() == '/');
}

ZeltaStr ResolveDirectoryIdentity(FileSystemHandler& handler, const char* path)
{
    FileEntryData entry;
    FileEntryData target;
    if (entry.SetPath(path))
    {
        handler.InitializeFileEntry(entry);
        if (handler.Target(entry, target) && target.m_Path[0] != '\0')
            return ZeltaStr(target.m_Path);
    }
    return WithoutTrailingSlashes(handler.ToAbsolute(path));
}

bool DirectoryAncestors::Enter(FileSystemHandler& handler, const char* path)
{
    ZeltaStr identity = ResolveDirectoryIdentity(handler, path);
    for (const ZeltaStr& ancestor : m_Identities)
    {
        if (ancestor == identity)
            return false;
    }
    m_Identities.push_back(std::move(identity));
    return true;
}
