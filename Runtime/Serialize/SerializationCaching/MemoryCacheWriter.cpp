/*
 * Hands out fixed-size windows into the caller's array; a lock that grows the array may move it,
 * leaving earlier windows dangling.
 */
#include "Runtime/Serialize/SerializationCaching/MemoryCacheWriter.h"

bool MemoryCacheWriter::CompleteWriting(size_t size)
{
    if (size > m_Data.size())
        return false;
    m_Data.resize_uninitialized(size);
    m_Data.shrink_to_fit();
    return true;
}

bool MemoryCacheWriter::LockCacheBlock(size_t index, uint8_t** begin, uint8_t** end)
{
    // Keeps (index + 1) * kBlockSize from wrapping around size_t.
    if (index >= SIZE_MAX / kBlockSize - 1)
        return false;
    const size_t needed = (index + 1) * kBlockSize;
    if (m_Data.size() < needed)
        m_Data.resize_uninitialized(needed, true);
    *begin = m_Data.data() + index * kBlockSize;
    *end = *begin + kBlockSize;
    return true;
}
