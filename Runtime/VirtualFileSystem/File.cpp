#include "Runtime/VirtualFileSystem/File.h"

#include "Runtime/VirtualFileSystem/LocalFileSystem/LocalFileSystemHandler.h"

File::~File()
{
    Close();
}

bool File::Open(const char* path, FilePermission permission, FileBehaviour behaviour)
{
    Close();
    m_Position = 0;
    if (!m_Entry.Set(path))
        return false;
    if (!m_Accessor.Open(m_Entry, permission, behaviour))
        return false;
    m_Position = m_Accessor.Position();
    return true;
}

bool File::Close()
{
    m_Position = 0;
    const bool closed = m_Accessor.Close();
    // A closed file names no handler any more: files are kept closed for reuse (the read queue's
    // slots), and the handler that served them may be unmounted and deleted in the meantime. The
    // close's error stays readable.
    const int32_t error = m_Accessor.Data().m_LastError;
    m_Accessor.Data() = FileEntryData();
    m_Accessor.Data().m_LastError = error;
    m_Entry.Data() = FileEntryData();
    return closed;
}

uint64_t File::Read(uint64_t position, void* buffer, uint64_t size)
{
    uint64_t read = 0;
    if (!m_Accessor.Read(position, size, buffer, &read))
        return 0;
    m_Position = position + read;
    return read;
}

uint64_t File::Read(void* buffer, uint64_t size)
{
    return Read(m_Position, buffer, size);
}

bool File::Write(const void* buffer, uint64_t size)
{
    return Write(m_Position, buffer, size);
}

bool File::Write(uint64_t position, const void* buffer, uint64_t size)
{
    uint64_t written = 0;
    const bool ok = m_Accessor.Write(position, size, buffer, &written);
    m_Position = position + written;
    return ok && written == size;
}

uint64_t File::GetFileLength()
{
    return m_Accessor.Size();
}

bool File::SetFileLength(uint64_t length)
{
    return m_Accessor.SetLength(length);
}

bool File::Lock(FileLockMode mode)
{
    return m_Entry.Lock(mode, m_Accessor);
}

void File::SetCurrentDirectory(const char* path)
{
    LocalFileSystemHandler::SetCurrentDirectory(path);
}

ZeltaStr File::GetCurrentDirectory()
{
    return LocalFileSystemHandler::CurrentDirectory();
}
