/*
 * Decides whether paths lead to the same place, so that copies and walks do not run into
 * themselves. Paths are made absolute, resolved through the handler's Target where it can do so,
 * and then compared as text. DirectoryAncestors keeps the resolved names as a stack, which Enter
 * grows and Leave shrinks, so the calls must be paired.
 */
#include "Runtime/VirtualFileSystem/FileSystemPathRelation.h"

#include <cstring>

#include "Runtime/Utilities/StringUtilities.h"
#include "Runtime/VirtualFileSystem/FileEntryData.h"
#include "Runtime/VirtualFileSystem/FileSystemHandler.h"

namespace
{
// Repeated separators name the same entry as one ("fz://a" is "fz:/a" in memory, "/a//b" is "/a/b" on
// disk), so they are collapsed before paths are compared; a trailing one is dropped.
ZeltaStr NormalizedSeparators(const ZeltaStr& path)
{
    ZeltaStr normalized;
    normalized.reserve(path.size());
    for (char c : path)
    {
        // For example, "/a//b/" becomes "/a/b"; the root "/" keeps its only separator.
        if (c != '/' || normalized.empty() || normalized.back() != '/')
            normalized += c;
    }
    if (normalized.size() > 1 && normalized.back() == '/')
        normalized.pop_back();
    return normalized;
}
bool ResolveExisting(FileSystemHandler& handler, const ZeltaStr& path, ZeltaStr& resolved)
{
    FileEntryData entry;
    FileEntryData target;
    if (!entry.SetPath(path.c_str()))
        return false;
    handler.InitializeFileEntry(entry);
    // An empty result counts as unresolved even if the handler reports success.
    if (!handler.Target(entry, target) || target.m_Path[0] == '\0')
        return false;
    resolved = target.m_Path;
    return true;
}

// The absolute path with links and ".." resolved as far as the path exists; the part that does not
// exist yet is kept as written.
ZeltaStr ResolvedAbsolute(FileSystemHandler& handler, const char* path)
{
    const ZeltaStr absolute = NormalizedSeparators(handler.ToAbsolute(path));
    ZeltaStr resolved;
    if (ResolveExisting(handler, absolute, resolved))
        return resolved;
    size_t cut = absolute.size();
    // A copy target often does not exist yet, so ever shorter parents are tried. If "/a/link"
    // leads to "/r", then "/a/link/new/f" fails, "/a/link/new" fails, and "/a/link" gives
    // "/r/new/f". The cut falls on a separator, so the kept rest begins with one.
    while ((cut = absolute.rfind('/', cut - 1)) != ZeltaStr::npos && cut > 0)
    {
        if (ResolveExisting(handler, absolute.substr(0, cut), resolved))
            return NormalizedSeparators(resolved) + absolute.substr(cut);
    }
    return absolute;
}
} // namespace

bool IsSameOrInsidePath(FileSystemHandler& handler, const char* inner, const char* outer)
{
    const ZeltaStr a = ResolvedAbsolute(handler, inner);
    const ZeltaStr b = ResolvedAbsolute(handler, outer);
    const bool foldCase = std::strcmp(handler.Name(), "MemoryFileSystem") == 0;
    // A shorter path cannot lie inside a longer one, and this keeps the comparison below within
    // the bounds of a.
    if (a.size() < b.size())
        return false;
    const bool prefixMatches = foldCase ? StrNICmp(a.c_str(), b.c_str(), b.size()) == 0
                                        : std::memcmp(a.data(), b.data(), b.size()) == 0;
    if (!prefixMatches)
        return false;
    // A matching prefix must end at a component boundary: "/a/b/c" is inside "/a/b", but "/a/bc"
    // is not. The last case covers an outer path that is the root itself.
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
    return NormalizedSeparators(handler.ToAbsolute(path));
}

bool DirectoryAncestors::Enter(FileSystemHandler& handler, const char* path)
{
    ZeltaStr identity = ResolveDirectoryIdentity(handler, path);
    for (const ZeltaStr& ancestor : m_Identities)
    {
        // Only directories on the current branch are compared, so two links to the same directory
        // side by side are both entered.
        if (ancestor == identity)
            return false;
    }
    m_Identities.push_back(std::move(identity));
    return true;
}
