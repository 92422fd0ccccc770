/*
 * Gives callers one open file whatever handler serves it. Open copies an entry's data into m_Data
 * and asks its operating handler to open it; the other calls pass m_Data on to that same handler.
 * Without a successful Open they do not reach the handler: reads, writes, Seek and SetLength fail
 * with kFsFailed, while Position and Size return 0.
 */
#include "Runtime/VirtualFileSystem/FileAccessor.h"

#include "Runtime/VirtualFileSystem/FileSystemEntry.h"
#include "Runtime/VirtualFileSystem/FileSystemHandler.h"

FileAccessor::~FileAccessor()
{
    Close();
}

bool FileAccessor::Open(const FileSystemEntry& entry, FilePermission permission, FileBehaviour behaviour)
{
    // Must come before the assignment, which clears m_File and would lose the object the old
    // handler has to close.
    Close();
    m_Data = entry.Data();
    return OpenData(permission, behaviour);
}

bool FileAccessor::Open(const char* path, FilePermission permission, FileBehaviour behaviour)
{
    // The temporary entry may go afterwards, because m_Data holds its own copy.
    const FileSystemEntry entry(path);
    return Open(entry, permission, behaviour);
}

bool FileAccessor::OpenData(FilePermission permission, FileBehaviour behaviour)
{
    // Refused before any handler is called: an overlong path, an entry without a handler, or a
    // permission outside the enum's range. m_Opened is still false from Close.
    if (!m_Data.IsPathValid() || m_Data.m_OperatingHandler == nullptr || permission < kReadPermission ||
        permission > kAppendPermission)
    {
        m_Data.m_LastError = kFsFailed;
        return false;
    }
    m_Opened = m_Data.m_OperatingHandler->Open(m_Data, permission, behaviour);
    return m_Opened;
}

bool FileAccessor::Read(uint64_t size, void* buffer, uint64_t* read)
{
    // Cleared first, so that a refused read also reports 0 bytes; the pointer may be null here.
    if (read != nullptr)
        *read = 0;
    if (!m_Opened)
    {
        m_Data.m_LastError = kFsFailed;
        return false;
    }
    return m_Data.m_OperatingHandler->Read(m_Data, size, buffer, read);
}

bool FileAccessor::Read(uint64_t position, uint64_t size, void* buffer, uint64_t* read)
{
    if (read != nullptr)
        *read = 0;
    if (!m_Opened)
    {
        m_Data.m_LastError = kFsFailed;
        return false;
    }
    return m_Data.m_OperatingHandler->Read(m_Data, position, size, buffer, read);
}

bool FileAccessor::Write(uint64_t size, const void* data, uint64_t* written)
{
    if (written != nullptr)
        *written = 0;
    if (!m_Opened)
    {
        m_Data.m_LastError = kFsFailed;
        return false;
    }
    return m_Data.m_OperatingHandler->Write(m_Data, size, data, written);
}

bool FileAccessor::Write(uint64_t position, uint64_t size, const void* data, uint64_t* written)
{
    if (written != nullptr)
        *written = 0;
    if (!m_Opened)
    {
        m_Data.m_LastError = kFsFailed;
        return false;
    }
    return m_Data.m_OperatingHandler->Write(m_Data, position, size, data, written);
}

bool FileAccessor::Seek(int64_t offset, FileOrigin origin)
{
    if (!m_Opened)
    {
        m_Data.m_LastError = kFsFailed;
        return false;
    }
    return m_Data.m_OperatingHandler->Seek(m_Data, offset, origin);
}

// The 0 of a closed file looks like a real start position and sets no error; IsOpened tells them
// apart.
uint64_t FileAccessor::Position()
{
    return m_Opened ? m_Data.m_OperatingHandler->Position(m_Data) : 0;
}

uint64_t FileAccessor::Size()
{
    return m_Opened ? m_Data.m_OperatingHandler->Size(m_Data) : 0;
}

bool FileAccessor::SetLength(uint64_t length)
{
    if (!m_Opened)
    {
        m_Data.m_LastError = kFsFailed;
        return false;
    }
    return m_Data.m_OperatingHandler->SetLength(m_Data, length);
}

bool FileAccessor::Close()
{
    // A file held only by a lock (FileSystemEntry::Lock on an unopened accessor) is closed too.
    if (!m_Opened && m_Data.m_File == nullptr)
        return true;
    // Cleared before the handler is asked, so the accessor counts as closed even when the
    // handler's Close fails.
    m_Opened = false;
    if (m_Data.m_OperatingHandler == nullptr)
        return true;
    return m_Data.m_OperatingHandler->Close(m_Data);
}
