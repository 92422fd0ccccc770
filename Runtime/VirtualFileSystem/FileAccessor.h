#pragma once
// An open file of any handler. Used by one thread at a time; the destructor closes it.
#include <cstdint>

#include "Runtime/VirtualFileSystem/FileEntryData.h"
#include "Runtime/VirtualFileSystem/FileSystemTypes.h"

class FileSystemEntry;

class FileAccessor
{
public:
    FileAccessor() = default;
    ~FileAccessor();
    FileAccessor(const FileAccessor&) = delete;
    FileAccessor& operator=(const FileAccessor&) = delete;

    // Closes what was open first. Permissions other than the four FilePermission values are refused.
    bool Open(const FileSystemEntry& entry, FilePermission permission,
              FileBehaviour behaviour = kFileBehaviourNone);
    bool Open(const char* path, FilePermission permission, FileBehaviour behaviour = kFileBehaviourNone);
    // `read` and `written` receive the byte counts (0 on failure).
    bool Read(uint64_t size, void* buffer, uint64_t* read);
    bool Read(uint64_t position, uint64_t size, void* buffer, uint64_t* read);
    bool Write(uint64_t size, const void* data, uint64_t* written);
    bool Write(uint64_t position, uint64_t size, const void* data, uint64_t* written);
    bool Seek(int64_t offset, FileOrigin origin);
    uint64_t Position();
    uint64_t Size();
    bool SetLength(uint64_t length);
    // Succeeds for an accessor that was never opened.
    bool Close();

    bool IsOpened() const { return m_Opened; }
    FileSystemError LastError() const { return static_cast<FileSystemError>(m_Data.m_LastError); }
    FileEntryData& Data() { return m_Data; }
    const char* Path() const { return m_Data.m_Path; }

private:
    bool OpenData(FilePermission permission, FileBehaviour behaviour);

    FileEntryData m_Data;
    bool m_Opened = false;
};
