/*
 * Serves files from mounted archives under one path prefix, read-only. Mounting enters the
 * archive's nodes into m_Nodes, a sorted map from local path to reader and node index; path
 * queries strip the prefix and look there. An opened file copies its node's range and holds a
 * reference to the reader, so its reads go straight to the reader without the map. m_Mutex guards
 * the map and the archive list, and the methods ending in Locked expect it to be held. Directories
 * need no entry of their own, since the paths below them imply them.
 */
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveFileSystem.h"

#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/StringFormat.h"
#include "Runtime/Utilities/StringUtilities.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveFileSource.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveMemoryFileSource.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveStorageHeader.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveStorageReader.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"

namespace
{
// The open-file object of a file inside an archive. It holds its reader, so unmounting the archive
// while the file is open leaves the reads working until it is closed.
struct ArchiveReadFile
{
    ArchiveStorageReader* reader;
    // Start of the node within the reader's data; positions in the file are added to it.
    uint64_t offset;
    uint64_t size;
    // May lie past size after a Seek; reads then deliver nothing.
    uint64_t position;
};

ArchiveReadFile* GetOpenFile(FileEntryData& entry)
{
    return static_cast<ArchiveReadFile*>(entry.m_File);
}
} // namespace

ArchiveFileSystem::ArchiveFileSystem(const char* prefix) : m_Prefix(prefix) {}

// Drops the mounts' references only; a file still open keeps its own reader alive until Close.
ArchiveFileSystem::~ArchiveFileSystem()
{
    Mutex::AutoLock lock(m_Mutex);
    while (!m_Archives.empty())
        UnmountLocked(m_Archives.size() - 1);
}

ZeltaStr ArchiveFileSystem::GetLocalPath(const char* path) const
{
    const std::string_view text(path);
    if (!BeginsWith(text, m_Prefix))
        return ZeltaStr(path);
    size_t start = m_Prefix.size();
    while (start < text.size() && text[start] == '/')
        ++start;
    ZeltaStr local(text.substr(start));
    while (!local.empty() && local.back() == '/')
        local.pop_back();
    return local;
}

// Needs m_Mutex held and the reader's mount prefix already set, because the keys are built from
// it. The mount takes a reference of its own, and the caller keeps the one it had.
bool ArchiveFileSystem::MountLocked(ArchiveStorageReader* reader, const char* path, const void* memory)
{
    const ZeltaStr& mountPrefix = reader->GetMountPrefix();
    const ArchiveNodeList& nodes = reader->GetNodes();
    // All keys are checked before the first is entered, so a refused archive leaves the map
    // untouched.
    for (size_t i = 0; i < nodes.size(); ++i)
    {
        ZeltaStr key = mountPrefix + nodes[i].path;
        // Node paths were checked when the archive was read; the mount prefix is checked here.
        if (!ArchiveStorageHeader::IsSafeNodePath(key))
        {
            ErrorString(Format("Archive mount path '%s' is not a plain relative path: %s", key.c_str(),
                               reader->GetName()));
            return false;
        }
    }
    // Assignment makes the latest mount win: a path that an earlier archive also has now leads to
    // this reader.
    for (size_t i = 0; i < nodes.size(); ++i)
        m_Nodes[mountPrefix + nodes[i].path] = MountedNode{reader, i};
    reader->Retain();
    m_Archives.push_back(MountedArchive{reader, ZeltaStr(path ? path : ""), memory});
    return true;
}

// Needs m_Mutex held. Later archives move down one index, so an index kept from before the call is
// stale.
void ArchiveFileSystem::UnmountLocked(size_t archiveIndex)
{
    // Copied out first, since the list entry is gone by the time the reader is released.
    ArchiveStorageReader* reader = m_Archives[archiveIndex].reader;
    for (NodeMap::iterator it = m_Nodes.begin(); it != m_Nodes.end();)
    {
        if (it->second.reader == reader)
            it = m_Nodes.erase(it);
        else
            ++it;
    }
    m_Archives.erase(m_Archives.begin() + archiveIndex);
    // Comes last because it may destroy the reader, which the map and the list must no longer name
    // by then.
    reader->Release();
}

bool ArchiveFileSystem::MountArchive(const char* path, const char* mountPoint)
{
    ArchiveStorageReader* reader = ZELTA_NEW(ArchiveStorageReader, kMemArchive)();
    // The archive is opened before the mutex is taken, so slow storage does not hold up lookups in
    // other archives.
    if (!reader->Initialize(ZELTA_NEW(ArchiveFileSource, kMemArchive)(path)))
    {
        reader->Release();
        return false;
    }
    reader->SetMountPrefix(mountPoint ? mountPoint : "");
    Mutex::AutoLock lock(m_Mutex);
    const bool mounted = MountLocked(reader, path, nullptr);
    // Gives up the reference from creation. After a successful mount the one taken by MountLocked
    // remains; after a refused one nothing here holds the reader any longer.
    reader->Release();
    return mounted;
}

// Mounts a reader the caller has set up, under the mount prefix it already carries. The caller's
// reference stays its own to release.
bool ArchiveFileSystem::MountArchive(ArchiveStorageReader* reader)
{
    if (reader == nullptr)
        return false;
    Mutex::AutoLock lock(m_Mutex);
    for (const MountedArchive& archive : m_Archives)
    {
        // A second mount of the same reader would make two list entries share one set of nodes,
        // and unmounting either would remove them all.
        if (archive.reader == reader)
            return false;
    }
    return MountLocked(reader, nullptr, nullptr);
}

bool ArchiveFileSystem::MountArchiveFromMemory(const void* data, size_t size, const char* mountPoint)
{
    ArchiveStorageReader* reader = ZELTA_NEW(ArchiveStorageReader, kMemArchive)();
    if (!reader->Initialize(ZELTA_NEW(ArchiveMemoryFileSource, kMemArchive)(data, size)))
    {
        reader->Release();
        return false;
    }
    reader->SetMountPrefix(mountPoint ? mountPoint : "");
    Mutex::AutoLock lock(m_Mutex);
    // The address is recorded with the mount as the handle for UnmountArchiveFromMemory.
    const bool mounted = MountLocked(reader, nullptr, data);
    reader->Release();
    return mounted;
}

bool ArchiveFileSystem::UnmountArchive(const char* path)
{
    Mutex::AutoLock lock(m_Mutex);
    for (size_t i = 0; i < m_Archives.size(); ++i)
    {
        // The path must be spelled as it was when mounting; nothing is normalised. Archives
        // mounted by reader or from memory have no path and are passed over. One call removes one
        // mount, so a path mounted twice needs two.
        if (!m_Archives[i].path.empty() && m_Archives[i].path == path)
        {
            UnmountLocked(i);
            return true;
        }
    }
    return false;
}

bool ArchiveFileSystem::UnmountArchive(ArchiveStorageReader* reader)
{
    Mutex::AutoLock lock(m_Mutex);
    for (size_t i = 0; i < m_Archives.size(); ++i)
    {
        if (m_Archives[i].reader == reader)
        {
            UnmountLocked(i);
            return true;
        }
    }
    return false;
}

bool ArchiveFileSystem::UnmountArchiveFromMemory(const void* data)
{
    Mutex::AutoLock lock(m_Mutex);
    for (size_t i = 0; i < m_Archives.size(); ++i)
    {
        // Compares addresses, not contents, so the pointer must be the one given when mounting.
        if (m_Archives[i].memory == data)
        {
            UnmountLocked(i);
            return true;
        }
    }
    return false;
}

bool ArchiveFileSystem::HasMountedArchives() const
{
    Mutex::AutoLock lock(m_Mutex);
    return !m_Archives.empty();
}

bool ArchiveFileSystem::FindNode(const char* path, MountedNode* found)
{
    if (!CanHandle(path))
        return false;
    Mutex::AutoLock lock(m_Mutex);
    NodeMap::const_iterator it = m_Nodes.find(GetLocalPath(path));
    if (it == m_Nodes.end())
        return false;
    *found = it->second;
    return true;
}

// Needs m_Mutex held. A directory exists when some key starts with its name and a slash, and the
// sorted map puts such a key right at lower_bound. With "a.txt" and "a/b.txt" mounted, "a" finds
// "a/b.txt" and is a directory, while "a.txt" finds no key beginning with "a.txt/" and is not. The
// root counts as one while anything is mounted.
bool ArchiveFileSystem::IsDirectoryKey(const ZeltaStr& key) const
{
    if (key.empty())
        return !m_Nodes.empty();
    const ZeltaStr below = key + "/";
    NodeMap::const_iterator it = m_Nodes.lower_bound(below);
    return it != m_Nodes.end() && BeginsWith(it->first, below);
}

bool ArchiveFileSystem::Open(FileEntryData& entry, FilePermission permission, FileBehaviour)
{
    if (permission != kReadPermission)
    {
        entry.m_LastError = kFsNotSupported;
        return false;
    }
    MountedNode found;
    if (!FindNode(entry.m_Path, &found))
    {
        entry.m_LastError = kFsNotFound;
        return false;
    }
    const ArchiveNode& node = found.reader->GetNodes()[found.nodeIndex];
    // Balanced by the Release in Close, so a successful Open must be followed by Close.
    found.reader->Retain();
    ArchiveReadFile* file = ZELTA_NEW(ArchiveReadFile, kMemFile){found.reader, node.offset, node.size, 0};
    entry.m_File = file;
    entry.m_OperatingHandler = this;
    entry.m_LastError = kFsOk;
    return true;
}

bool ArchiveFileSystem::Read(FileEntryData& entry, uint64_t position, uint64_t size, void* buffer,
                             uint64_t* read)
{
    *read = 0;
    ArchiveReadFile* file = GetOpenFile(entry);
    if (file == nullptr)
    {
        entry.m_LastError = kFsFailed;
        return false;
    }
    // Reads at or past the node's end deliver nothing; others at most what the node has left.
    if (position >= file->size)
    {
        file->position = position;
        entry.m_LastError = kFsOk;
        return true;
    }
    // Written as a subtraction so that a huge size cannot overflow: at position 90 of a 100-byte
    // file, a request for 20 bytes becomes 10. The test above makes sure the difference is
    // positive.
    const uint64_t count = size < file->size - position ? size : file->size - position;
    const ArchiveReaderStatus status = file->reader->Read(file->offset + position, count, buffer, read);
    // Reads at an explicit position move the file position too, and by what was delivered, not by
    // what was asked for.
    file->position = position + *read;
    entry.m_LastError = status == kArchiveReaderOk ? kFsOk : kFsFailed;
    return status == kArchiveReaderOk;
}

bool ArchiveFileSystem::Read(FileEntryData& entry, uint64_t size, void* buffer, uint64_t* read)
{
    ArchiveReadFile* file = GetOpenFile(entry);
    if (file == nullptr)
    {
        *read = 0;
        entry.m_LastError = kFsFailed;
        return false;
    }
    // Unlike the positioned read, this one returns false when nothing was delivered, so a loop
    // over it ends at the end of the file; m_LastError is still kFsOk then.
    return Read(entry, file->position, size, buffer, read) && *read > 0;
}

bool ArchiveFileSystem::Write(FileEntryData& entry, uint64_t, uint64_t, const void*, uint64_t* written)
{
    *written = 0;
    entry.m_LastError = kFsNotSupported;
    return false;
}

bool ArchiveFileSystem::Write(FileEntryData& entry, uint64_t, const void*, uint64_t* written)
{
    *written = 0;
    entry.m_LastError = kFsNotSupported;
    return false;
}

bool ArchiveFileSystem::Close(FileEntryData& entry)
{
    ArchiveReadFile* file = GetOpenFile(entry);
    if (file != nullptr)
    {
        file->reader->Release();
        ZELTA_DELETE(file, kMemFile);
        // Makes a second Close harmless, and later reads through the entry fail cleanly.
        entry.m_File = nullptr;
    }
    entry.m_LastError = kFsOk;
    return true;
}

bool ArchiveFileSystem::Seek(FileEntryData& entry, int64_t offset, FileOrigin origin)
{
    ArchiveReadFile* file = GetOpenFile(entry);
    if (file == nullptr)
        return false;
    int64_t base = 0;
    if (origin == kFileOriginCurrent)
        base = int64_t(file->position);
    else if (origin == kFileOriginEnd)
        base = int64_t(file->size);
    // Refuses to go before the start and keeps the old position: in a 100-byte file, -10 from the
    // end gives 90 and -101 fails. Going past the end is allowed.
    if ((offset < 0 && -offset > base))
    {
        entry.m_LastError = kFsFailed;
        return false;
    }
    file->position = uint64_t(base + offset);
    return true;
}

uint64_t ArchiveFileSystem::Position(FileEntryData& entry)
{
    ArchiveReadFile* file = GetOpenFile(entry);
    return file ? file->position : 0;
}

bool ArchiveFileSystem::SetLength(FileEntryData& entry, uint64_t)
{
    entry.m_LastError = kFsNotSupported;
    return false;
}

uint64_t ArchiveFileSystem::Size(FileEntryData& entry)
{
    ArchiveReadFile* file = GetOpenFile(entry);
    if (file != nullptr)
        return file->size;
    // Without an open file the size comes from the mounted node, and an unknown path gives 0.
    MountedNode found;
    return FindNode(entry.m_Path, &found) ? found.reader->GetNodes()[found.nodeIndex].size : 0;
}

bool ArchiveFileSystem::CanHandle(const char* path) const
{
    // An empty prefix would match every path, so such a handler claims none.
    return !m_Prefix.empty() && BeginsWith(path, m_Prefix);
}

ZeltaStr ArchiveFileSystem::ToAbsolute(const char* path) const
{
    return m_Prefix + path;
}

bool ArchiveFileSystem::IsAbsoluteFilePath(const char* path) const
{
    return CanHandle(path);
}

bool ArchiveFileSystem::IsDir(FileEntryData& entry)
{
    if (!CanHandle(entry.m_Path))
        return false;
    // One lock spans both lookups, so a mount or unmount cannot fall between them. A node's own
    // flag decides first; only a path without a node is tested as an implied directory.
    Mutex::AutoLock lock(m_Mutex);
    const ZeltaStr key = GetLocalPath(entry.m_Path);
    NodeMap::const_iterator it = m_Nodes.find(key);
    if (it != m_Nodes.end())
        return (it->second.reader->GetNodes()[it->second.nodeIndex].flags & kArchiveNodeDirectory) != 0;
    return IsDirectoryKey(key);
}

int64_t ArchiveFileSystem::LastModified(FileEntryData&)
{
    return 0;
}

bool ArchiveFileSystem::CreateAsDir(FileEntryData& entry)
{
    entry.m_LastError = kFsNotSupported;
    return false;
}

bool ArchiveFileSystem::Delete(FileEntryData& entry, bool)
{
    entry.m_LastError = kFsNotSupported;
    return false;
}

bool ArchiveFileSystem::Exists(FileEntryData& entry)
{
    if (!CanHandle(entry.m_Path))
        return false;
    Mutex::AutoLock lock(m_Mutex);
    const ZeltaStr key = GetLocalPath(entry.m_Path);
    // Directories that exist only through the paths below them count as existing too.
    return m_Nodes.find(key) != m_Nodes.end() || IsDirectoryKey(key);
}

void ArchiveFileSystem::AddEntry(FileEntryInfoArray& infos, const ZeltaStr& key, bool isDirectory,
                                 uint32_t flags) const
{
    // The filter sees only the last path component, not the directories above it.
    if (IsFileEntryFiltered(GetLastPathNameComponent(key).c_str(), isDirectory, false, flags))
        return;
    FileEntryInfo info;
    const ZeltaStr full = AppendPathName(m_Prefix, key);
    std::strncpy(info.path, full.c_str(), sizeof(info.path) - 1);
    info.isDirectory = isDirectory;
    infos.push_back(info);
}

bool ArchiveFileSystem::Enumerate(const char* path, FileEntryInfoArray& infos, bool recursive, void*,
                                  uint32_t flags)
{
    if (!CanHandle(path))
        return false;
    Mutex::AutoLock lock(m_Mutex);
    const ZeltaStr key = GetLocalPath(path);
    // The path of a file fails here, because nothing lies below it.
    if (!key.empty() && !IsDirectoryKey(key))
        return false;
    const ZeltaStr below = key.empty() ? ZeltaStr() : key + "/";
    // Directories are implied by the node paths below them. Keys are sorted, so the directories of one
    // key that were not reported for the key before it are exactly those it does not share with it.
    ZeltaStr previous;
    for (NodeMap::const_iterator it = m_Nodes.lower_bound(below); it != m_Nodes.end(); ++it)
    {
        const ZeltaStr& node = it->first;
        // Keys sharing the prefix stand together, so the first one outside ends the listing.
        if (!BeginsWith(node, below))
            break;
        // Visits each directory between the listed one and the node. For "a/b/1", "a/b/2" and
        // "a/c/3", listed recursively from the root, the first key reports "a" and "a/b", the
        // second no directory, and the third only "a/c".
        for (size_t slash = node.find('/', below.size()); slash != ZeltaStr::npos;
             slash = node.find('/', slash + 1))
        {
            const bool known =
                previous.size() > slash && previous.compare(0, slash + 1, node, 0, slash + 1) == 0;
            if (!known)
                AddEntry(infos, node.substr(0, slash), true, flags);
            // Without recursion only the first level matters: listing "a" reports "a/b" for
            // "a/b/1" and goes no deeper.
            if (!recursive)
                break;
        }
        // Without recursion a node is listed only when it lies directly in the directory.
        if (recursive || node.find('/', below.size()) == ZeltaStr::npos)
            AddEntry(infos, node, false, flags);
        previous = node;
    }
    return true;
}

namespace
{
// Returns null when the archive cannot be mounted, so the caller never gets a handler without its
// archive.
FileSystemHandler* CreateDataArchive(const char* dataFolder, const char* archivePath)
{
    ArchiveFileSystem* archive = ZELTA_NEW(ArchiveFileSystem, kMemFile)(dataFolder);
    if (!archive->MountArchive(archivePath, ""))
    {
        ZELTA_DELETE(archive, kMemFile);
        return nullptr;
    }
    return archive;
}

void DestroyDataArchive(FileSystemHandler* handler)
{
    // Uses the same memory label as CreateDataArchive, which the two must keep in common.
    ZELTA_DELETE(handler, kMemFile);
}
} // namespace

// Registers both functions together, so that FileSystem can make and destroy archive handlers
// through plain function pointers.
void InstallArchiveDataFolderFactory()
{
    DataArchiveFactory factory;
    factory.create = CreateDataArchive;
    factory.destroy = DestroyDataArchive;
    FileSystem::SetDataArchiveFactory(factory);
}
