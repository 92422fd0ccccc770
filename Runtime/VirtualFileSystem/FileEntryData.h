#pragma once
// The value that names a file for a handler: its path, the handler it belongs to, the handler that
// performs its reads and writes, the handler's open-file object and the last error.
#include <cstdint>

#include "Runtime/VirtualFileSystem/FileSystemTypes.h"

class FileSystemHandler;

// An entry must not outlive its handler: copying and destroying it call the handler.
class FileEntryData
{
public:
    FileEntryData() = default;
    // Copies the path and both handlers, clears the rest and registers the copy with its handler.
    FileEntryData(const FileEntryData& other);
    // Releases the old contents with their handler first.
    FileEntryData& operator=(const FileEntryData& other);
    ~FileEntryData();

    // Sets the path; '\\' becomes '/' when convertSeparators is set. A path longer than
    // kMaxFilePathLength is refused: the path becomes empty, the entry is marked invalid and its
    // last error is kFsFailed, so that no operation reaches a file of the cut name.
    bool SetPath(const char* path, bool convertSeparators = true);
    const char* GetPath() const { return m_Path; }
    // False for an entry whose path was refused.
    bool IsPathValid() const { return !m_PathTooLong; }

    char m_Path[kFilePathBufferSize] = {};
    FileSystemHandler* m_Handler = nullptr;
    FileSystemHandler* m_OperatingHandler = nullptr;
    uint32_t m_Reserved = 0;
    void* m_File = nullptr; // the handler's open-file object, null when closed
    int32_t m_LastError = kFsOk;
    bool m_PathTooLong = false;
};
