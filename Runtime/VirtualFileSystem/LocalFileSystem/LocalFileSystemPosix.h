/*
 * Declares the disk side of the file interface. The class adds no fields, so what a call works on
 * comes in through its arguments, mainly the FileEntryData. Path queries and tree operations
 * resolve m_Path again on each call, while Lock uses the open LocalOpenFile in m_File and opens
 * one when there is none. Operations such as Delete and Touch return false on failure and leave
 * the converted errno in m_LastError.
 */
#pragma once
// The local disk through POSIX calls and stdio streams. Serves every path no mounted handler
// claims.
#include <cstdint>

#include "Runtime/VirtualFileSystem/LocalFileSystem/LocalFileSystemHandler.h"

class LocalFileSystemPosix : public LocalFileSystemHandler
{
public:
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
    bool CanHandle(const char* path) const override;
    ZeltaStr ToAbsolute(const char* path) const override;
    bool IsAbsoluteFilePath(const char* path) const override;
    const char* Name() const override { return "Local"; }
    bool Parent(const FileEntryData& entry, ZeltaStr& parentPath) override;
    const char* Filename(const FileEntryData& entry) override;
    bool IsDir(FileEntryData& entry) override;
    bool IsHidden(FileEntryData& entry) override;
    // Asks about the path itself, whereas IsDir follows links, so a link to a directory answers
    // true to both.
    bool IsSymLink(FileEntryData& entry) override;
    int64_t LastModified(FileEntryData& entry) override;
    bool IsLocked(FileEntryData& entry) override;
    bool SetFlags(FileEntryData& entry, uint32_t mask, uint32_t value) override;
    bool CreateAsFile(FileEntryData& entry) override;
    bool CreateAsDir(FileEntryData& entry) override;
    // Without recursive, a directory that still has entries fails, because rmdir removes only
    // empty ones.
    bool Delete(FileEntryData& entry, bool recursive) override;
    // Resolves links along the whole path and fails when the final file does not exist.
    bool Target(FileEntryData& entry, FileEntryData& target) override;
    bool Lock(FileEntryData& entry, FileLockMode mode) override;
    // Replaces an existing target file; only the source entry receives the result.
    bool AtomicMove(FileEntryData& source, FileEntryData& target) override;
    // Recursive walks descend into linked directories but never into one they are already inside.
    bool Enumerate(const char* path, FileEntryInfoArray& infos, bool recursive, void* context,
                   uint32_t flags) override;
    bool Touch(FileEntryData& entry) override;
    bool Exists(FileEntryData& entry) override;
};

// The entry error for a system error number.
FileSystemError ConvertErrnoToFileSystemError(int errorNumber);
