#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveDataSource.h"

#include <cstring>

bool ArchiveMemorySource::ReadAt(uint64_t position, size_t size, void* buffer, size_t* bytesRead)
{
    size_t count = 0;
    // An empty block asks for nothing, often into a buffer that was never allocated.
    if (position < m_Size && size > 0)
    {
        const uint64_t available = m_Size - position;
        count = size < available ? size : static_cast<size_t>(available);
        std::memcpy(buffer, m_Data + position, count);
    }
    *bytesRead = count;
    return true;
}

bool ReadExactly(ArchiveDataSource& source, uint64_t position, size_t size, void* buffer)
{
    size_t bytesRead = 0;
    return source.ReadAt(position, size, buffer, &bytesRead) && bytesRead == size;
}
