#pragma once
// A named file or directory of any handler. Made from a path, it asks the file system which
// handler serves the path; its operations forward to that handler. CopyTo and Move work across
// handlers.
#include <cstdint>

#include "Runtime/Core/ZeltaStr.h"
#include "Runtime/Utilities/ZeltaGUID.h"
#include "Runtime/VirtualFileSystem/FileEntryData.h"
#include "Runtime/VirtualFileSystem/FileSystemTypes.h"

class FileAccessor;
class FileSystemHandler;
struct Hash128;

class FileSystemEntry
{
public:
    FileSystemEntry() = default;
    explicit FileSystemEntry(const char* path);
    // An entry of a given handler, bypassing the handler lookup.
    FileSystemEntry(const char* path, FileSystemHandler& handler);

    // Names another path (looked up again). False when the path is too long.
    bool Set(const char* path);

    const char* Path() const { return m_Data.m_Path; }
    ZeltaStr Filename() const;
    FileSystemEntry Parent() const;
    bool Exists() const;
    bool FolderExists() const;
    bool IsDir() const;
    bool IsHidden() const;
    bool IsSymLink() const;
    bool IsLocked() const;
    // True when the entry is served by the local disk handler.
    bool IsLocal() const;
    uint64_t Size() const;
    int64_t LastModified() const;
    bool SetFlags(uint32_t mask, uint32_t value);
    bool Touch();
    bool Target(FileSystemEntry& target) const;
    bool CreateAsFile();
    bool CreateAsDir();
    bool Delete(bool recursive);
    bool MoveToTrash();
    bool AtomicMove(FileSystemEntry& target);
    ZeltaGUID GetAssetGUID() const;
    bool HasFastHash(Hash128* hash) const;
    bool MakeLocal(uint32_t flag);
    // Locks or unlocks the file opened by `accessor` (which must name this entry).
    bool Lock(FileLockMode mode, FileAccessor& accessor);

    // Copies a file or directory tree (FileCopyFlags). A target that is the source or lies inside
    // it is refused, and with kFileCopyDeleteTarget so is a target that contains the source.
    bool CopyTo(FileSystemEntry& target, uint32_t flags);
    // Renames when the handler can, else copies and deletes, rolling back on failure.
    bool Move(FileSystemEntry& target, uint32_t flags);
    bool MoveByCopying(FileSystemEntry& target, uint32_t flags);

    FileSystemHandler* Handler() const { return m_Data.m_Handler; }
    FileSystemError LastError() const { return static_cast<FileSystemError>(m_Data.m_LastError); }
    bool IsPathValid() const { return m_Data.IsPathValid(); }
    FileEntryData& Data() { return m_Data; }
    const FileEntryData& Data() const { return m_Data; }

private:
    // The handler operations need a mutable entry for its last error; the entry's name and handler
    // stay as they are.
    FileEntryData& Mutable() const { return const_cast<FileEntryData&>(m_Data); }
    bool Usable() const;

    FileEntryData m_Data;
};
