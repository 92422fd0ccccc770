#pragma once
// Files and directories held in memory, under a name prefix ("mem:" for the engine's own). Names
// are case-insensitive (ASCII) and remember the spelling they were created with. File data is
// shared between copies and duplicated on the first write.
#include <cstdint>
#include <map>

#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/Core/ZeltaStr.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/VirtualFileSystem/FileSystemHandler.h"

class MemoryFileData;
struct MemoryFileNode;

class MemoryFileSystem : public FileSystemHandler
{
public:
    // A trailing "/" of the mount point is dropped: "mem:/" gives the prefix "mem:".
    explicit MemoryFileSystem(const char* mountPoint);
    ~MemoryFileSystem() override;
    MemoryFileSystem(const MemoryFileSystem&) = delete;
    MemoryFileSystem& operator=(const MemoryFileSystem&) = delete;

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
    // Paths that begin with the prefix.
    bool CanHandle(const char* path) const override;
    ZeltaStr ToAbsolute(const char* path) const override;
    bool IsAbsoluteFilePath(const char* path) const override;
    const char* Name() const override { return "MemoryFileSystem"; }
    bool Parent(const FileEntryData& entry, ZeltaStr& parentPath) override;
    const char* Filename(const FileEntryData& entry) override;
    bool IsDir(FileEntryData& entry) override;
    bool IsHidden(FileEntryData& entry) override;
    bool IsSymLink(FileEntryData& entry) override;
    int64_t LastModified(FileEntryData& entry) override;
    bool IsLocked(FileEntryData& entry) override;
    bool SetFlags(FileEntryData& entry, uint32_t mask, uint32_t value) override;
    bool CreateAsFile(FileEntryData& entry) override;
    bool CreateAsDir(FileEntryData& entry) override;
    bool Delete(FileEntryData& entry, bool recursive) override;
    bool Lock(FileEntryData& entry, FileLockMode mode) override;
    bool Copy(FileEntryData& source, FileEntryData& target) override;
    bool AtomicMove(FileEntryData& source, FileEntryData& target) override;
    bool Enumerate(const char* path, FileEntryInfoArray& infos, bool recursive, void* context,
                   uint32_t flags) override;
    bool Touch(FileEntryData& entry) override;
    bool Exists(FileEntryData& entry) override;

    // Makes `path` a file whose data is the given memory, not copied. With an owner label the file
    // system frees it with that label when the last holder lets go; without one the caller keeps it
    // alive as long as the file (or any copy of it) is in use.
    bool CreateFileFromData(const char* path, const void* data, uint64_t size,
                            const MemLabelId* owner = nullptr);
    // The contiguous data of a file, held until UnlockFileData; later writes go to a duplicate.
    bool LockFileData(const char* path, const void** data, uint64_t* size);
    bool UnlockFileData(const char* path);
    // How many holders (nodes, open views, locks) share the data of a file; 0 when it has none.
    int GetFileRefCount(const char* path);
    // True when only the root exists.
    bool IsEmpty();

private:
    typedef std::map<ZeltaStr, MemoryFileNode*, std::less<ZeltaStr>,
                     stl_allocator<std::pair<const ZeltaStr, MemoryFileNode*>, kMemFileId>>
        NodeMap;

    ZeltaStr MakeKey(const char* path) const;
    ZeltaStr RelativeSpelling(const char* path) const;
    MemoryFileNode* FindNode(const ZeltaStr& key);
    MemoryFileNode* FindNodeOrCreate(const char* path, bool directory);
    bool HasChildren(const ZeltaStr& key);
    // The first node below `key` in map order (the root's first entry for the root).
    NodeMap::iterator FirstBelow(const ZeltaStr& key);
    bool HasFileAncestor(const ZeltaStr& key);
    void RemoveNode(NodeMap::iterator it);

    ZeltaStr m_Prefix;
    NodeMap m_Nodes;
    Mutex m_Mutex;
};
