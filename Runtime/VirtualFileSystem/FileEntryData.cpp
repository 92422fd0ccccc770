/*
 * Copies, assigns and releases the value that names a file, keeping its handler informed of each
 * entry's life. Copies take path and handlers but not the open file, so two entries never share
 * one through copying.
 */
#include "Runtime/VirtualFileSystem/FileEntryData.h"

#include <cstring>

#include "Runtime/VirtualFileSystem/FileSystemHandler.h"

FileEntryData::FileEntryData(const FileEntryData& other)
{
    std::memcpy(m_Path, other.m_Path, sizeof(m_Path));
    m_Handler = other.m_Handler;
    m_OperatingHandler = other.m_OperatingHandler;
    m_PathTooLong = other.m_PathTooLong;
    // Derived from the path instead of copied: an earlier I/O error does not follow the copy, a
    // refused path does.
    m_LastError = m_PathTooLong ? kFsFailed : kFsOk;
    if (m_Handler != nullptr)
        m_Handler->InitializeFileEntry(*this);
}

FileEntryData& FileEntryData::operator=(const FileEntryData& other)
{
    if (this == &other)
        return *this;
    // The old handler must release the entry while its path and m_File are still intact.
    if (m_Handler != nullptr)
        m_Handler->DestroyFileEntry(*this);
    std::memcpy(m_Path, other.m_Path, sizeof(m_Path));
    m_Handler = other.m_Handler;
    m_OperatingHandler = other.m_OperatingHandler;
    m_Reserved = 0;
    m_File = nullptr;
    m_PathTooLong = other.m_PathTooLong;
    m_LastError = m_PathTooLong ? kFsFailed : kFsOk;
    if (m_Handler != nullptr)
        m_Handler->InitializeFileEntry(*this);
    return *this;
}

FileEntryData::~FileEntryData()
{
    if (m_Handler != nullptr)
        m_Handler->DestroyFileEntry(*this);
}

// Null counts as an empty path and succeeds. "data\a.txt" has 10 characters, becomes "data/a.txt"
// and gets its terminator at index 10. The handlers are left unchanged.
bool FileEntryData::SetPath(const char* path, bool convertSeparators)
{
    const size_t length = path != nullptr ? std::strlen(path) : 0;
    if (length > kMaxFilePathLength)
    {
        // A cut name would be another file's name: refuse the path instead.
        m_Path[0] = '\0';
        m_PathTooLong = true;
        m_LastError = kFsFailed;
        return false;
    }
    if (length > 0)
        std::memcpy(m_Path, path, length);
    m_Path[length] = '\0';
    m_Path[kFilePathBufferSize - 1] = '\0';
    if (convertSeparators)
    {
        for (size_t i = 0; i < length; ++i)
        {
            if (m_Path[i] == '\\')
                m_Path[i] = '/';
        }
    }
    m_PathTooLong = false;
    m_LastError = kFsOk;
    return true;
}
