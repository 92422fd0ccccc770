#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveFileSource.h"

bool ArchiveFileSource::Open()
{
    if (m_Accessor.IsOpened())
        return true;
    // An archive path may come from data; only a regular file is read, never a FIFO or a device.
    if (!m_Accessor.Open(m_Path.c_str(), kReadPermission, kFileBehaviourRegularFilesOnly))
        return false;
    m_Size = m_Accessor.Size();
    return true;
}

void ArchiveFileSource::Close()
{
    m_Accessor.Close();
}

bool ArchiveFileSource::ReadAt(uint64_t position, size_t size, void* buffer, size_t* bytesRead)
{
    *bytesRead = 0;
    if (!m_Accessor.IsOpened())
        return false;
    if (position >= m_Size || size == 0)
        return true;
    uint64_t read = 0;
    const bool ok = m_Accessor.Read(position, size, buffer, &read);
    *bytesRead = size_t(read);
    return ok || read > 0;
}

uint64_t ArchiveFileSource::GetSize()
{
    return m_Accessor.IsOpened() ? m_Size : 0;
}
