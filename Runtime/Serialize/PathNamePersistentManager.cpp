/*
 * Turns stored path names into stable file indices and into the paths that may be opened. The two
 * are separate: InsertPathNameInternal only numbers the text it is given, while
 * RemapToAbsolutePath decides what that text opens, trying the remaps first, then a mounted file
 * system, then the data folder. A refused path comes back as an empty string. Indices and remaps
 * are both keyed by the lower-cased path, so spellings that differ only in case share one entry.
 */
#include "Runtime/Serialize/PathNamePersistentManager.h"

#include <string_view>

#include "Runtime/Serialize/SerializedFileFormat.h"
#include "Runtime/Utilities/StringUtilities.h"
#include "Runtime/VirtualFileSystem/File.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Runtime/VirtualFileSystem/LocalFileSystem/LocalFileSystemPosix.h"

namespace
{
// Stops at one character so that "/" survives; "/data//" becomes "/data". IsInsideFolder expects
// the slash right after the folder's text, so a folder kept as "/data/" would match none of its
// own files.
ZeltaStr WithoutTrailingSlashes(ZeltaStr folder)
{
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

// Appends the components of `path` to `out`, refusing any that could climb out of where `out`
// points: "..", and a leading "~" (a home folder to a shell and to some path helpers).
bool AppendSafeComponents(ZeltaStr& out, std::string_view path)
{
    bool first = true;
    size_t start = 0;
    // The <= gives a path ending in '/' one last round with an empty component: for "a/" start
    // runs 0, 2, 3 and the loop ends.
    while (start <= path.size())
    {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos)
            end = path.size();
        const std::string_view component = path.substr(start, end - start);
        start = end + 1;
        // Tested on the first component only, so "a/~b" is accepted.
        if (first && !component.empty() && component[0] == '~')
            return false;
        first = false;
        if (component.empty() || component == ".")
            continue;
        if (component == "..")
            return false;
        // An empty out gains its leading '/' here, and an out of "/" does not become "//". With
        // out "/data", the path "a//./b" gives "/data/a/b".
        if (out.empty() || out.back() != '/')
            out += '/';
        out.append(component.data(), component.size());
    }
    return true;
}

bool IsInsideFolder(const ZeltaStr& folder, std::string_view path)
{
    if (folder == "/")
        return true;
    // The slash test keeps siblings out: "/data" holds "/data/a" but not "/database/a", where the
    // character at 5 is 'b'. The folder itself does not count as inside.
    return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
           path[folder.size()] == '/';
}

// Paths served by a mounted file system other than the disk (archives mounted under "archive:/").
bool IsServedByMountedFileSystem(const char* path)
{
    if (!FileSystemIsMounted())
        return false;
    FileSystem& fileSystem = GetFileSystem();
    FileSystemHandler* handler = fileSystem.GetHandlerForPath(path);
    // A path that falls to the default or local handler is a disk path and must go through the
    // data folder check instead.
    return handler != nullptr && handler != fileSystem.GetDefaultHandler() &&
           handler != static_cast<FileSystemHandler*>(&fileSystem.GetLocalHandler());
}
} // namespace

ZeltaStr ResolvePathInsideFolder(const ZeltaStr& folder, const char* path)
{
    if (path == nullptr || path[0] == '\0' || folder.empty())
        return ZeltaStr();
    const std::string_view text(path);
    if (text[0] == '/')
    {
        ZeltaStr resolved;
        // Rebuilding from an empty string normalizes the path before the comparison, so
        // "//data/./a" is compared as "/data/a".
        if (!AppendSafeComponents(resolved, text) || !IsInsideFolder(folder, resolved))
            return ZeltaStr();
        return resolved;
    }
    ZeltaStr resolved = folder;
    if (!AppendSafeComponents(resolved, text) || !IsInsideFolder(folder, resolved))
        return ZeltaStr();
    return resolved;
}

PathNamePersistentManager::PathNamePersistentManager(const char* dataFolder)
{
    ZeltaStr folder = dataFolder != nullptr ? ZeltaStr(dataFolder) : ZeltaStr();
    if (folder.empty())
        folder = File::GetCurrentDirectory();
    m_DataFolder = WithoutTrailingSlashes(folder);
}

int32_t PathNamePersistentManager::InsertPathNameInternal(const char* path, bool create)
{
    if (path == nullptr)
        return -1;
    const ZeltaStr key = ToLower(path);
    PathMap::iterator found = m_PathToIndex.find(key);
    if (found != m_PathToIndex.end())
        return found->second;
    if (!create)
        return -1;
    // The index is the slot that push_back fills below. AddStream has to follow each new path,
    // because the base class addresses its per-file deques by this same index.
    const int32_t index = static_cast<int32_t>(m_IndexToPath.size());
    m_PathToIndex.emplace(key, index);
    // Keeps the first spelling: after "Data/A", inserting "data/a" returns the same index and the
    // name stays "Data/A".
    m_IndexToPath.push_back(ZeltaStr(path));
    AddStream();
    return index;
}

int32_t PathNamePersistentManager::InsertFileIdentifierInternal(const FileIdentifier& identifier, bool create)
{
    return InsertPathNameInternal(identifier.pathName.c_str(), create);
}

ZeltaStr PathNamePersistentManager::PathIDToPathNameInternal(int32_t fileIndex)
{
    if (fileIndex < 0 || static_cast<size_t>(fileIndex) >= m_IndexToPath.size())
        return ZeltaStr();
    return m_IndexToPath[fileIndex];
}

void PathNamePersistentManager::SetPathRemap(const char* path, const char* absolutePath)
{
    Lock();
    const ZeltaStr key = ToLower(path);
    if (absolutePath == nullptr || absolutePath[0] == '\0')
        m_Remaps.erase(key);
    else
        m_Remaps[key] = absolutePath;
    Unlock();
}

ZeltaStr PathNamePersistentManager::RemapToAbsolutePath(const char* path)
{
    if (path == nullptr || path[0] == '\0')
        return ZeltaStr();
    Lock();
    RemapMap::const_iterator remap = m_Remaps.find(ToLower(path));
    // Copied while the lock is held, since SetPathRemap may change or erase the entry once it is
    // released.
    const ZeltaStr target = remap != m_Remaps.end() ? remap->second : ZeltaStr();
    Unlock();
    // Remaps are registered by the engine itself: an absolute target is taken as given, a relative
    // one is still kept inside the data folder.
    if (!target.empty())
        return target[0] == '/' ? target : ResolvePathInsideFolder(m_DataFolder, target.c_str());
    if (IsServedByMountedFileSystem(path))
    {
        // Only the verdict matters: the path is returned as given, and the rebuilt text is
        // dropped.
        ZeltaStr checked;
        return AppendSafeComponents(checked, path) ? ZeltaStr(path) : ZeltaStr();
    }
    return ResolvePathInsideFolder(m_DataFolder, path);
}
