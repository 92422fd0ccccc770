#pragma once
// A file-system handler serving the files inside mounted archives, read-only, under a name prefix:
// "archive:/" for asset bundles, the data folder for the player's data archive. A file's full path is
// the prefix, then its archive's mount prefix, then its node path.
#include <cstdint>
#include <map>
#include <vector>

#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/Core/ZeltaStr.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/VirtualFileSystem/FileSystemHandler.h"

class ArchiveStorageReader;

class ArchiveFileSystem : public FileSystemHandler
{
public:
    explicit ArchiveFileSystem(const char* prefix);
    ~ArchiveFileSystem() override;
    ArchiveFileSystem(const ArchiveFileSystem&) = delete;
    ArchiveFileSystem& operator=(const ArchiveFileSystem&) = delete;

    // Opens the archive at path (through the file system) and mounts its nodes under mountPoint.
    bool MountArchive(const char* path, const char* mountPoint);
    // Mounts a reader under its own mount prefix; the file system holds a reference.
    bool MountArchive(ArchiveStorageReader* reader);
    // The caller keeps data alive until UnmountArchiveFromMemory.
    bool MountArchiveFromMemory(const void* data, size_t size, const char* mountPoint);
    bool UnmountArchive(const char* path);
    bool UnmountArchive(ArchiveStorageReader* reader);
    bool UnmountArchiveFromMemory(const void* data);
    bool HasMountedArchives() const;
    // The path without the prefix and the slashes after it, as the nodes are keyed.
    ZeltaStr GetLocalPath(const char* path) const;
    const ZeltaStr& Prefix() const { return m_Prefix; }

    bool Open(FileEntryData& entry, FilePermission permission, FileBehaviour behaviour) override;
    bool Read(FileEntryData& entry, uint64_t position, uint64_t size, void* buffer, uint64_t* read) override;
    bool Read(FileEntryData& entry, uint64_t size, void* buffer, uint64_t* read) override;
    bool Write(FileEntryData& entry, uint64_t position, uint64_t size, const void* data,
               uint64_t* written) override;
    bool Write(FileEntryData& entry, uint64_t size, const void* data, uint64_t* written) override;
    bool Close(FileEntryData& entry) override;
    bool Seek(FileEntryData& entry, int64_t offset, FileOrigin origin) override;
    uint64_t Position(FileEntryData& entry) override;
    bool SetLength(FileEntryData& entry, uint64_t length) override;
    uint64_t Size(FileEntryData& entry) override;
    // Paths that start with the prefix.
    bool CanHandle(const char* path) const override;
    ZeltaStr ToAbsolute(const char* path) const override;
    bool IsAbsoluteFilePath(const char* path) const override;
    const char* Name() const override { return "ArchiveFileSystem"; }
    bool IsDir(FileEntryData& entry) override;
    int64_t LastModified(FileEntryData& entry) override;
    bool CreateAsDir(FileEntryData& entry) override;
    bool Delete(FileEntryData& entry, bool recursive) override;
    bool Enumerate(const char* path, FileEntryInfoArray& infos, bool recursive, void* context,
                   uint32_t flags) override;
    bool Exists(FileEntryData& entry) override;

private:
    struct MountedNode
    {
        ArchiveStorageReader* reader;
        size_t nodeIndex;
    };
    struct MountedArchive
    {
        ArchiveStorageReader* reader;
        ZeltaStr path;      // the archive's own path, empty when mounted from memory
        const void* memory; // the memory it was mounted from, or null
    };
    typedef std::map<ZeltaStr, MountedNode, std::less<ZeltaStr>,
                     stl_allocator<std::pair<const ZeltaStr, MountedNode>, kMemFileId>>
        NodeMap;

    bool FindNode(const char* path, MountedNode* found);
    bool IsDirectoryKey(const ZeltaStr& key) const;
    void AddEntry(FileEntryInfoArray& infos, const ZeltaStr& key, bool isDirectory, uint32_t flags) const;
    bool MountLocked(ArchiveStorageReader* reader, const char* path, const void* memory);
    void UnmountLocked(size_t archiveIndex);

    ZeltaStr m_Prefix;
    NodeMap m_Nodes;
    std::vector<MountedArchive, stl_allocator<MountedArchive, kMemFileId>> m_Archives;
    mutable Mutex m_Mutex;
};

// Installs the factory through which the file system mounts the player's data archive.
void InstallArchiveDataFolderFactory();
