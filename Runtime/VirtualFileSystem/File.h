#pragma once
// A file opened by path through the file system, remembering the position after the last read or
// write. Used by one thread at a time.
#include <cstdint>

#include "Runtime/Core/ZeltaStr.h"
#include "Runtime/VirtualFileSystem/FileAccessor.h"
#include "Runtime/VirtualFileSystem/FileSystemEntry.h"
#include "Runtime/VirtualFileSystem/FileSystemTypes.h"

class File
{
public:
    File() = default;
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    bool Open(const char* path, FilePermission permission, FileBehaviour behaviour = kFileBehaviourNone);
    // Also forgets the path and the handler that served it.
    bool Close();
    bool IsValid() const { return m_Accessor.IsOpened(); }

    // The number of bytes read (0 on failure or at the end).
    uint64_t Read(uint64_t position, void* buffer, uint64_t size);
    uint64_t Read(void* buffer, uint64_t size);
    // True only when every byte was written.
    bool Write(const void* buffer, uint64_t size);
    bool Write(uint64_t position, const void* buffer, uint64_t size);
    uint64_t GetFileLength();
    bool SetFileLength(uint64_t length);
    bool Lock(FileLockMode mode);

    const char* GetPath() const { return m_Entry.Path(); }
    uint64_t GetPosition() const { return m_Position; }
    FileSystemError LastError() const { return m_Accessor.LastError(); }

    static void SetCurrentDirectory(const char* path);
    static ZeltaStr GetCurrentDirectory();

private:
    FileSystemEntry m_Entry;
    FileAccessor m_Accessor;
    uint64_t m_Position = 0;
};
