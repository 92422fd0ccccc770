/*
 * Provides a file's blocks from two buffers, filled either by a non-blocking copy from the page
 * cache or by the asynchronous read queue. LockCacheBlock looks for the block in the buffers,
 * otherwise fills a free one, and starts reading the following block ahead while the file is
 * coming from the device. Each buffer records its block, whether a request is pending and whether
 * it is locked; a pending request must be completed before its buffer is reused or freed.
 * DirectRead leaves the buffers alone and tries the same two routes into the caller's memory.
 */
#include "Runtime/Serialize/SerializationCaching/FileCacherRead.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/StringFormat.h"
#include "Runtime/VirtualFileSystem/File.h"
#include "Runtime/VirtualFileSystem/FileSystemEntry.h"

FileCacherRead::FileCacherRead(MemLabelId label, const char* absolutePath, size_t cacheSize,
                               bool prefetchNextBlock)
    : m_Label(label), m_Path(absolutePath), m_CacheSize(cacheSize), m_Prefetch(prefetchNextBlock)
{
    File file;
    if (cacheSize != 0 && file.Open(absolutePath, kReadPermission, kFileBehaviourRegularFilesOnly))
    {
        m_FileSize = size_t(file.GetFileLength());
        m_Valid = true;
        file.Close();
        // Only a file the local disk serves is the file the path names on the host; it must still be
        // the one just opened (same length), or the queue alone reads it.
        if (FileSystemEntry(absolutePath).IsLocal())
        {
            m_LocalFile = open(absolutePath, O_RDONLY | O_CLOEXEC);
            struct stat status;
            // Anything but a regular file of the same length is dropped, and m_LocalFile at -1
            // turns the page cache route off.
            if (m_LocalFile >= 0 && (fstat(m_LocalFile, &status) != 0 || !S_ISREG(status.st_mode) ||
                                     uint64_t(status.st_size) != m_FileSize))
            {
                close(m_LocalFile);
                m_LocalFile = -1;
            }
        }
    }
    else
    {
        ErrorString(Format("Could not open file %s for read", absolutePath));
    }
    for (Buffer& buffer : m_Buffers)
    {
        buffer.data =
            m_Valid ? static_cast<uint8_t*>(ZELTA_MALLOC_ALIGNED(m_Label, m_CacheSize, 16)) : nullptr;
        buffer.command.path = m_Path;
    }
}

FileCacherRead::~FileCacherRead()
{
    // The queue may still be writing into a buffer: wait before freeing it.
    for (Buffer& buffer : m_Buffers)
    {
        if (buffer.requested)
            AsyncReadWaitDone(&buffer.command);
        if (buffer.data != nullptr)
            ZELTA_FREE(m_Label, buffer.data);
    }
    if (m_Valid)
        AsyncReadForceCloseFile(m_Path.c_str());
    if (m_LocalFile >= 0)
        close(m_LocalFile);
}

bool FileCacherRead::ReadResident(uint8_t* dst, size_t position, size_t size)
{
    if (m_LocalFile < 0)
        return false;
    size_t done = 0;
    while (done < size)
    {
        iovec piece = {dst + done, size - done};
        // RWF_NOWAIT makes the call return instead of waiting for the device. It may deliver fewer
        // bytes than asked for, hence the loop. When this function returns false, dst may be
        // partly filled, and the queue read then overwrites it.
        const ssize_t read = preadv2(m_LocalFile, &piece, 1, off_t(position + done), RWF_NOWAIT);
        if (read > 0)
        {
            done += size_t(read);
            continue;
        }
        if (read < 0 && errno == EINTR)
            continue;
        if (read < 0 && (errno == EOPNOTSUPP || errno == EINVAL))
        {
            // The file system cannot say what is resident: every read goes through the queue.
            close(m_LocalFile);
            m_LocalFile = -1;
        }
        // Not resident (EAGAIN), an error, or a file shorter than when it was opened: the queue
        // reads it and reports what is wrong.
        return false;
    }
    return true;
}

// With 7168-byte blocks and a 10000-byte file, block 0 has 7168 bytes, block 1 has 2832 and block
// 2 has 0.
size_t FileCacherRead::BlockBytes(size_t index) const
{
    const size_t start = index * m_CacheSize;
    if (start >= m_FileSize)
        return 0;
    return m_FileSize - start < m_CacheSize ? m_FileSize - start : m_CacheSize;
}

FileCacherRead::Buffer* FileCacherRead::FindBuffer(size_t index)
{
    for (Buffer& buffer : m_Buffers)
        if (buffer.block == index)
            return &buffer;
    return nullptr;
}

void FileCacherRead::Issue(Buffer& buffer, size_t index)
{
    // The old request still owns the command and the buffer, so it is waited for before either is
    // changed. Its result no longer matters.
    if (buffer.requested)
        Complete(buffer);
    buffer.block = index;
    // Cleared so that Complete goes by the status of the new request, not by an earlier in-place
    // copy.
    buffer.filledInPlace = false;
    buffer.command.position = uint64_t(index) * m_CacheSize;
    buffer.command.buffer = buffer.data;
    buffer.command.size = BlockBytes(index);
    buffer.command.operation = kAsyncReadOperationRead;
    buffer.requested = true;
    ++m_QueuedReads;
    AsyncReadRequest(&buffer.command);
}

bool FileCacherRead::Complete(Buffer& buffer)
{
    if (buffer.requested)
    {
        AsyncReadWaitDone(&buffer.command);
        buffer.requested = false;
    }
    else if (buffer.filledInPlace)
    {
        return true;
    }
    if (buffer.command.GetStatus() == kAsyncReadFailed)
    {
        // Forgetting the block makes a later lock read it again instead of finding the failed
        // contents.
        buffer.block = kNoBlock;
        return false;
    }
    return true;
}

bool FileCacherRead::LockCacheBlock(size_t index, uint8_t** begin, uint8_t** end)
{
    *begin = *end = nullptr;
    if (!m_Valid)
        return false;
    // Blocks at or beyond the end are empty and never requested.
    if (index >= (m_FileSize + m_CacheSize - 1) / m_CacheSize)
    {
        *begin = *end = m_Buffers[0].data;
        // No buffer is marked as locked here, and the matching unlock finds no buffer with this
        // index and does nothing. For 10000 bytes in 7168-byte blocks, this starts at index 2.
        return true;
    }
    // A hit may be a read-ahead that is still pending; Complete below waits for it.
    // m_ReadingFromDevice keeps its value on a hit, so locking block 1 after block 0 goes on to
    // request block 2.
    Buffer* buffer = FindBuffer(index);
    if (buffer == nullptr)
    {
        // The buffer that is not locked; of two free ones, the one that does not hold the next block.
        Buffer* candidate = nullptr;
        for (Buffer& other : m_Buffers)
            if (!other.locked && (candidate == nullptr || candidate->block == index + 1))
                candidate = &other;
        if (candidate == nullptr)
        {
            AssertString("FileCacherRead: both blocks are locked");
            return false;
        }
        buffer = candidate;
        // ReadResident writes into the buffer directly, so a pending request must not be writing
        // there too.
        if (buffer->requested)
            Complete(*buffer);
        m_ReadingFromDevice = !ReadResident(buffer->data, index * m_CacheSize, BlockBytes(index));
        if (m_ReadingFromDevice)
        {
            Issue(*buffer, index);
        }
        else
        {
            buffer->block = index;
            buffer->filledInPlace = true;
        }
    }
    // Requested before waiting for the current block, so both reads are in the queue together:
    // locking block 0 issues 0 and 1, then waits for 0 only.
    if (m_Prefetch && m_ReadingFromDevice && BlockBytes(index + 1) != 0)
    {
        Buffer& other = buffer == &m_Buffers[0] ? m_Buffers[1] : m_Buffers[0];
        if (!other.locked && other.block != index + 1)
            Issue(other, index + 1);
    }
    if (!Complete(*buffer))
    {
        return false;
    }
    // Set only after the data has arrived, so a failed read leaves the buffer free for reuse.
    buffer->locked = true;
    *begin = buffer->data;
    *end = buffer->data + BlockBytes(index);
    return true;
}

void FileCacherRead::UnlockCacheBlock(size_t index)
{
    // The buffer keeps its contents, so locking the same block again needs no read until the
    // buffer is reused.
    if (Buffer* buffer = FindBuffer(index))
        buffer->locked = false;
}

bool FileCacherRead::DirectRead(uint8_t* dst, size_t position, size_t size)
{
    if (position > m_FileSize || size > m_FileSize - position)
    {
        AssertString("m_FileSize - position < size");
        return false;
    }
    if (size == 0)
        return true;
    if (ReadResident(dst, position, size))
        return true;
    AsyncReadCommand command;
    command.path = m_Path;
    command.position = position;
    command.buffer = dst;
    command.size = size;
    command.operation = kAsyncReadOperationRead;
    ++m_QueuedReads;
    AsyncReadRequest(&command);
    // The command lives on this stack frame and the queue writes to dst, so the function cannot
    // return before the request is done.
    AsyncReadWaitDone(&command);
    return command.GetStatus() == kAsyncReadDone;
}
