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
bool ResolveExisting(FileSystemHandler& handler, const ZeltaStr& path, ZeltaStr& resolved)
{
    FileEntryData entry;
    FileEntryData target;
    if (!entry.SetPath(path.c_str()))
        return false;
    handler.InitializeFileEntry(entry);
    if (!handler.Target(entry, target) || target.m_Path[0] == '\0')
        return false;
    resolved = target.m_Path;
    return true;
}

// The absolute path with links and ".." resolved as far as the path exists; the part that does not
// exist yet is kept as written.
ZeltaStr ResolvedAbsolute(FileSystemHandler& handler, const char* path)
{
    const ZeltaStr absolute = WithoutTrailingSlashes(handler.ToAbsolute(path));
    ZeltaStr resolved;
    if (ResolveExisting(handler, absolute, resolved))
        return resolved;
    size_t cut = absolute.size();
    while ((cut = absolute.rfind('/', cut - 1)) != ZeltaStr::npos && cut > 0)
    {
        if (ResolveExisting(handler, absolute.substr(0, cut), resolved))
            return WithoutTrailingSlashes(resolved) + absolute.substr(cut);
    }
    return absolute;
}
} // namespace

bool IsSameOrInsidePath(FileSystemHandler& handler, const char* inner, const char* outer)
{
    const ZeltaStr a = ResolvedAbsolute(handler, inner);
    const ZeltaStr b = ResolvedAbsolute(handler, outer);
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
