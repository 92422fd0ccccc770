#pragma once
// The seam where storage kinds plug in: the local disk, memory, archives, handler chains. Every
// operation takes the entry it works on and reports failure as false (or 0) with the entry's last
// error set. The order of the virtual operations is fixed; new ones go at the end.
#include <cstdint>

#include "Runtime/Core/ZeltaStr.h"
#include "Runtime/Utilities/ZeltaGUID.h"
#include "Runtime/VirtualFileSystem/FileEntryData.h"
#include "Runtime/VirtualFileSystem/FileSystemTypes.h"

struct Hash128;

class FileSystemHandler
{
public:
    virtual ~FileSystemHandler() = default;

    virtual bool Open(FileEntryData& entry, FilePermission permission, FileBehaviour behaviour) = 0;
    virtual bool Read(FileEntryData& entry, uint64_t position, uint64_t size, void* buffer,
                      uint64_t* read) = 0;
    virtual bool Read(FileEntryData& entry, uint64_t size, void* buffer, uint64_t* read) = 0;
    virtual bool Write(FileEntryData& entry, uint64_t position, uint64_t size, const void* data,
                       uint64_t* written) = 0;
    virtual bool Write(FileEntryData& entry, uint64_t size, const void* data, uint64_t* written) = 0;
    virtual bool Close(FileEntryData& entry) = 0;
    virtual bool Seek(FileEntryData& entry, int64_t offset, FileOrigin origin) = 0;
    virtual uint64_t Position(FileEntryData& entry) = 0;
    virtual bool SetLength(FileEntryData& entry, uint64_t length) = 0;
    virtual uint64_t Size(FileEntryData& entry) = 0;
    virtual bool CanHandle(const char* path) const = 0;
    virtual ZeltaStr ToAbsolute(const char* path) const = 0;
    virtual bool IsAbsoluteFilePath(const char* path) const = 0;
    // Makes this handler the entry's handler and operating handler.
    virtual void InitializeFileEntry(FileEntryData& entry);
    virtual void DestroyFileEntry(FileEntryData& entry);
    virtual const char* Name() const;
    virtual bool Parent(const FileEntryData& entry, ZeltaStr& parentPath);
    // The last path component, or null when the handler cannot tell.
    virtual const char* Filename(const FileEntryData& entry);
    virtual bool IsDir(FileEntryData& entry) = 0;
    virtual bool IsHidden(FileEntryData& entry);
    virtual bool IsSymLink(FileEntryData& entry);
    virtual int64_t LastModified(FileEntryData& entry) = 0;
    virtual bool IsLocked(FileEntryData& entry);
    virtual bool HasFastHash(FileEntryData& entry, Hash128* hash);
    virtual bool SetFlags(FileEntryData& entry, uint32_t mask, uint32_t value);
    virtual bool CreateAsFile(FileEntryData& entry);
    virtual bool CreateAsDir(FileEntryData& entry) = 0;
    virtual bool Delete(FileEntryData& entry, bool recursive) = 0;
    virtual bool MoveToTrash(FileEntryData& entry);
    // Fills `target` with the resolved path of the entry.
    virtual bool Target(FileEntryData& entry, FileEntryData& target);
    virtual bool Lock(FileEntryData& entry, FileLockMode mode);
    virtual bool Copy(FileEntryData& source, FileEntryData& target);
    virtual bool AtomicMove(FileEntryData& source, FileEntryData& target);
    virtual ZeltaGUID GetAssetGUID(FileEntryData& entry);
    virtual bool MakeLocal(FileEntryData& entry, uint32_t flag);
    // Appends the entries below `path`. `context` is handed through to nested enumerations.
    virtual bool Enumerate(const char* path, FileEntryInfoArray& infos, bool recursive, void* context,
                           uint32_t flags) = 0;
    virtual bool Touch(FileEntryData& entry);
    virtual bool Exists(FileEntryData& entry) = 0;
    virtual bool CreateFileWithContentAtomically(FileEntryData& entry, const void* data, uint64_t size);
};
