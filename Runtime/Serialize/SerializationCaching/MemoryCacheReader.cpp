/*
 * Serves blocks straight from memory without copying them, either from one contiguous array or
 * from a table of separate blocks. Locking hands out pointers into the existing storage, and
 * blocks past the end come back empty instead of failing. The array version counts its locks, so
 * each lock, even of an empty block, needs an unlock before destruction.
 */
#include "Runtime/Serialize/SerializationCaching/MemoryCacheReader.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Logging/LogAssert.h"

MemoryCacheReader::~MemoryCacheReader()
{
    if (m_LockCount != 0)
        AssertString("MemoryCacheReader destroyed with a block still locked");
}

bool MemoryCacheReader::DirectRead(uint8_t* dst, size_t position, size_t size)
{
    if (position > m_Data.size() || size > m_Data.size() - position)
        return false;
    // An empty array may have a null data pointer, which must not reach memcpy.
    if (size != 0)
        std::memcpy(dst, m_Data.data() + position, size);
    return true;
}

bool MemoryCacheReader::LockCacheBlock(size_t index, uint8_t** begin, uint8_t** end)
{
    // The array is only read; the cache interface hands out mutable pointers for the writers' sake.
    uint8_t* data = const_cast<uint8_t*>(m_Data.data());
    const size_t length = m_Data.size();
    // The comparison comes first so that a huge index cannot wrap the multiplication. With 600
    // bytes, index 2 covers 512 to 600, and index 3 starts and stops at 600.
    const size_t start = index > length / kBlockSize ? length : std::min(index * kBlockSize, length);
    const size_t stop = std::min(start + kBlockSize, length);
    *begin = data + start;
    *end = data + stop;
    ++m_LockCount;
    return true;
}

void MemoryCacheReader::UnlockCacheBlock(size_t)
{
    --m_LockCount;
}

// Gathers the range block by block. With 100-byte blocks, position 250 and size 120, it copies 50
// bytes from offset 50 of block 2, then 70 from the start of block 3.
bool MemoryCacherReadBlocks::DirectRead(uint8_t* dst, size_t position, size_t size)
{
    if (m_BlockSize == 0 || position > m_FileLength || size > m_FileLength - position)
        return false;
    while (size != 0)
    {
        const size_t index = position / m_BlockSize;
        const size_t offset = position - index * m_BlockSize;
        const size_t piece = std::min(size, m_BlockSize - offset);
        std::memcpy(dst, m_Blocks[index] + offset, piece);
        dst += piece;
        position += piece;
        size -= piece;
    }
    return true;
}

bool MemoryCacherReadBlocks::LockCacheBlock(size_t index, uint8_t** begin, uint8_t** end)
{
    // The zero check comes first because the rounded-up block count divides by the block size.
    if (m_BlockSize == 0 || index >= (m_FileLength + m_BlockSize - 1) / m_BlockSize)
    {
        // At or beyond the end: an empty block.
        *begin = *end = nullptr;
        return true;
    }
    // The index is below the block count here, so start lies before the file's end and the
    // subtraction below cannot wrap.
    const size_t start = index * m_BlockSize;
    *begin = m_Blocks[index];
    *end = m_Blocks[index] + std::min(m_BlockSize, m_FileLength - start);
    return true;
}
