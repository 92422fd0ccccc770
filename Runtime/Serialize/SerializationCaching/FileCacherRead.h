#pragma once
// Reads a file in fixed-size blocks through the asynchronous read queue: two block buffers, and
// reading block n starts the read of block n + 1 into the other one, so sequential loading overlaps
// file reads with decoding. A failed read makes the block unavailable (LockCacheBlock fails), which
// the reader treats like a short file.
// A local file's blocks that are already in the page cache are copied on the calling thread: the
// round trip through the read queue costs more than the copy, and prefetching has nothing to hide.
// Blocks that are not resident go through the queue as above, with prefetching.
#include <cstddef>
#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Core/ZeltaStr.h"
#include "Runtime/Serialize/SerializationCaching/CacheReaderBase.h"
#include "Runtime/VirtualFileSystem/AsyncReadManager.h"

class FileCacherRead : public CacheReaderBase
{
public:
    // Serialized files use this block size.
    static constexpr size_t kSerializedFileCacheSize = 7168;

    FileCacherRead(MemLabelId label, const char* absolutePath, size_t cacheSize,
                   bool prefetchNextBlock = true);
    // Waits for both pending requests, then force-closes the file in the read queue.
    ~FileCacherRead() override;
    FileCacherRead(const FileCacherRead&) = delete;
    FileCacherRead& operator=(const FileCacherRead&) = delete;

    // False when the file could not be opened (its length is then 0).
    bool IsValid() const { return m_Valid; }

    bool DirectRead(uint8_t* dst, size_t position, size_t size) override;
    bool LockCacheBlock(size_t index, uint8_t** begin, uint8_t** end) override;
    void UnlockCacheBlock(size_t index) override;
    size_t GetCacheSize() const override { return m_CacheSize; }
    const char* GetPathName() const override { return m_Path.c_str(); }
    size_t GetFileLength() const override { return m_FileSize; }
    // Reads handed to the read queue so far (prefetches included); the copies of resident blocks are
    // not among them. Lets tests see which path served a file.
    size_t GetQueuedReadCount() const { return m_QueuedReads; }

private:
    static constexpr size_t kNoBlock = ~size_t(0);
    struct Buffer
    {
        AsyncReadCommand command;
        uint8_t* data = nullptr;
        size_t block = kNoBlock;
        bool requested = false;
        bool locked = false;
        // Filled on the calling thread: the command's status says nothing about the contents.
        bool filledInPlace = false;
    };

    size_t BlockBytes(size_t index) const;
    void Issue(Buffer& buffer, size_t index);
    // Waits for the buffer's request; false (and the buffer forgets its block) when it failed.
    bool Complete(Buffer& buffer);
    Buffer* FindBuffer(size_t index);
    // Copies [position, position + size) when all of it is resident; false when it is not (or the
    // file is not local), in which case the caller goes through the read queue.
    bool ReadResident(uint8_t* dst, size_t position, size_t size);

    MemLabelId m_Label;
    ZeltaStr m_Path;
    size_t m_CacheSize;
    size_t m_FileSize = 0;
    bool m_Valid = false;
    bool m_Prefetch;
    // A descriptor of the local file for reads of resident blocks; -1 when there is none.
    int m_LocalFile = -1;
    // Set when the last block was not resident: the file is being read from the device, and
    // prefetching the next block overlaps that with decoding.
    bool m_ReadingFromDevice = false;
    size_t m_QueuedReads = 0;
    Buffer m_Buffers[2];
};
