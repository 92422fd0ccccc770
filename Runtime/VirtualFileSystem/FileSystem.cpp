/*
 * Owns the process's basic handlers and decides which handler serves a path. GetHandlerForPath
 * searches m_Mounted from the newest entry back and falls back to m_DefaultHandler, which starts
 * as the local disk and becomes a chain once a data archive is mounted. m_MountedLock guards the
 * list and the switch of the default handler; m_MemoryMountMutex guards the memory mount count and
 * is taken before it. Path operations such as Delete and CreatePath work through a temporary
 * FileSystemEntry.
 */
#include "Runtime/VirtualFileSystem/FileSystem.h"

#include <sys/stat.h>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/StringFormat.h"
#include "Runtime/VirtualFileSystem/FileSystemEntry.h"
#include "Runtime/VirtualFileSystem/FileSystemHandler.h"
#include "Runtime/VirtualFileSystem/HandlerChain.h"
#include "Runtime/VirtualFileSystem/LocalFileSystem/LocalFileSystemPosix.h"
#include "Runtime/VirtualFileSystem/MemoryFileSystem/MemoryFileSystem.h"

namespace
{
FileSystem* s_FileSystem = nullptr;
// Kept outside the instance, so it can be installed before Start. It must be set before
// MountDataFolderFileSystem and still be there at Shutdown, which destroys the archive through it.
DataArchiveFactory s_DataArchiveFactory;

// Unlocks on every way out of a scope, including the early returns inside the search loops.
class ReadLockScope
{
public:
    explicit ReadLockScope(ReadWriteLock& lock) : m_Lock(lock) { m_Lock.ReadLock(); }
    ~ReadLockScope() { m_Lock.ReadUnlock(); }

private:
    ReadWriteLock& m_Lock;
};

class WriteLockScope
{
public:
    explicit WriteLockScope(ReadWriteLock& lock) : m_Lock(lock) { m_Lock.WriteLock(); }
    ~WriteLockScope() { m_Lock.WriteUnlock(); }

private:
    ReadWriteLock& m_Lock;
};
} // namespace

FileSystem& GetFileSystem()
{
    AssertMsg(s_FileSystem != nullptr, "The file system is used before FileSystem::Start or after Shutdown.");
    return *s_FileSystem;
}

bool FileSystemIsMounted()
{
    return s_FileSystem != nullptr;
}

void FileSystem::Start()
{
    if (s_FileSystem == nullptr)
        s_FileSystem = ZELTA_NEW(FileSystem, kMemFile)();
}

void FileSystem::Shutdown()
{
    ZELTA_DELETE(s_FileSystem, kMemFile);
}

void FileSystem::SetDataArchiveFactory(const DataArchiveFactory& factory)
{
    s_DataArchiveFactory = factory;
}

FileSystem::FileSystem()
{
    m_LocalHandler = ZELTA_NEW(LocalFileSystemPosix, kMemFile)();
    m_DefaultHandler = m_LocalHandler;
    m_MemoryFileSystem = ZELTA_NEW(MemoryFileSystem, kMemFile)("mem:/");
}

FileSystem::~FileSystem()
{
    // Teardown runs from user to used: the default handler stops naming the chain, the chain goes
    // before the archive and the local handler it was given, and the archive goes back to the
    // factory that made it.
    m_DefaultHandler = m_LocalHandler;
    ZELTA_DELETE(m_DataChain, kMemFile);
    if (m_DataArchive != nullptr && s_DataArchiveFactory.destroy != nullptr)
        s_DataArchiveFactory.destroy(m_DataArchive);
    m_DataArchive = nullptr;
    ZELTA_DELETE(m_MemoryFileSystem, kMemFile);
    ZELTA_DELETE(m_LocalHandler, kMemFile);
}

// The list stores the pointer without owning it: the caller must unmount a handler before deleting
// it, or later path lookups would call a dead object.
bool FileSystem::MountHandler(FileSystemHandler* handler)
{
    if (handler == nullptr)
        return false;
    WriteLockScope lock(m_MountedLock);
    for (FileSystemHandler* mounted : m_Mounted)
    {
        if (mounted == handler)
            return false;
    }
    m_Mounted.push_back(handler);
    return true;
}

bool FileSystem::UnmountHandler(FileSystemHandler* handler)
{
    WriteLockScope lock(m_MountedLock);
    for (auto it = m_Mounted.begin(); it != m_Mounted.end(); ++it)
    {
        if (*it == handler)
        {
            m_Mounted.erase(it);
            return true;
        }
    }
    return false;
}

MemoryFileSystem* FileSystem::MountMemoryFileSystem()
{
    Mutex::AutoLock lock(m_MemoryMountMutex);
    // Only the step from 0 to 1 mounts. After two mounts the first unmount leaves a count of 1 and
    // the handler in place; the second reaches 0 and removes it. The object itself lives until the
    // file system is destroyed.
    if (m_MemoryMountCount++ == 0)
        MountHandler(m_MemoryFileSystem);
    return m_MemoryFileSystem;
}

void FileSystem::UnmountMemoryFileSystem()
{
    Mutex::AutoLock lock(m_MemoryMountMutex);
    if (m_MemoryMountCount == 0)
    {
        AssertString("The memory file system is unmounted more often than it was mounted.");
        return;
    }
    if (--m_MemoryMountCount == 0)
        UnmountHandler(m_MemoryFileSystem);
}

// The lock covers the search, not the use of the result, so a handler must outlive the work of
// those who were given it.
FileSystemHandler* FileSystem::GetHandlerForPath(const char* path)
{
    ReadLockScope lock(m_MountedLock);
    for (auto it = m_Mounted.rbegin(); it != m_Mounted.rend(); ++it)
    {
        if ((*it)->CanHandle(path))
            return *it;
    }
    return m_DefaultHandler;
}

// A path that a mounted handler or the local one calls absolute is returned as it is; the rest are
// resolved by the local handler.
ZeltaStr FileSystem::ToAbsolute(const char* path)
{
    if (IsAbsoluteFilePath(path))
        return ZeltaStr(path);
    return m_LocalHandler->ToAbsolute(path);
}

bool FileSystem::IsAbsoluteFilePath(const char* path)
{
    {
        ReadLockScope lock(m_MountedLock);
        for (auto it = m_Mounted.rbegin(); it != m_Mounted.rend(); ++it)
        {
            if ((*it)->IsAbsoluteFilePath(path))
                return true;
        }
    }
    return m_LocalHandler->IsAbsoluteFilePath(path);
}

bool FileSystem::Enumerate(const char* path, FileEntryInfoArray& infos, bool recursive, uint32_t flags)
{
    FileSystemEntry entry(path);
    if (entry.Handler() == nullptr)
        return false;
    return entry.Handler()->Enumerate(entry.Path(), infos, recursive, nullptr, flags);
}

bool FileSystem::Delete(const char* path, bool recursive)
{
    FileSystemEntry entry(path);
    return entry.Delete(recursive);
}

bool FileSystem::MoveToTrash(const char* path)
{
    FileSystemEntry entry(path);
    return entry.MoveToTrash();
}

// Tries a single creation first, then walks the path from its start and makes each missing
// directory. For "/a/b/c" the walk visits "/a", "/a/b" and "/a/b/c". Relative paths go straight to
// the walk.
bool FileSystem::CreatePath(const char* path)
{
    FileSystemEntry whole(path);
    if (!whole.IsPathValid())
        return false;
    if (whole.IsDir())
        return true;
    const ZeltaStr text(whole.Path());
    // Made at once only below an existing directory: the memory file system would otherwise make
    // the leaf without its parents, which no walk from the root then finds.
    const bool absolute = IsAbsoluteFilePath(text.c_str());
    if (absolute && whole.Parent().IsDir() && whole.CreateAsDir())
        return true;

    // Keeps the leading slash, without which the components of an absolute path would be created
    // relative to the current directory.
    ZeltaStr prefix = !text.empty() && text[0] == '/' ? "/" : "";
    size_t start = 0;
    while (start <= text.size())
    {
        size_t end = text.find('/', start);
        if (end == ZeltaStr::npos)
            end = text.size();
        // Empty components, from a leading, doubled or trailing slash, are skipped.
        if (end > start)
        {
            if (!prefix.empty() && prefix.back() != '/')
                prefix += '/';
            prefix.append(text, start, end - start);
            FileSystemEntry component(prefix.c_str());
            if (!component.IsDir())
                component.CreateAsDir(); // a failure shows in the final check
        }
        start = end + 1;
    }
    // Reported as done only when the whole path is a directory now.
    return whole.IsDir();
}

// Returns false without a log line when the archive file does not exist, but logs a second mount
// and an archive the factory could not make. Nothing is changed in these cases.
bool FileSystem::MountDataFolderFileSystem(const char* dataFolder, const char* archivePath)
{
    if (m_DataArchive != nullptr)
    {
        ErrorString("Player data archive is already mounted!");
        return false;
    }
    struct stat status;
    // The archive is looked up on the local disk directly, not through the mounted handlers.
    if (archivePath == nullptr || stat(m_LocalHandler->ToAbsolute(archivePath).c_str(), &status) != 0)
        return false;
    FileSystemHandler* archive =
        s_DataArchiveFactory.create != nullptr
            ? s_DataArchiveFactory.create(dataFolder != nullptr ? dataFolder : "", archivePath)
            : nullptr;
    if (archive == nullptr)
    {
        ErrorString(Format("Failed to install Player data archive: %s!", archivePath));
        return false;
    }
    m_DataArchive = archive;
    m_DataChain = ZELTA_NEW(HandlerChain, kMemFile)();
    m_DataChain->First(m_LocalHandler);
    m_DataChain->Then(archive);
    // The chain is complete before it becomes the default, so a concurrent GetHandlerForPath gets
    // either the local handler or the finished chain.
    WriteLockScope lock(m_MountedLock);
    m_DefaultHandler = m_DataChain;
    return true;
}
