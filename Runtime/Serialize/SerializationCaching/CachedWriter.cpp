/*
 * Streams bytes into a sink by holding one block locked and moving on to the next when it is full.
 * InitWrite locks block 0, the inline Write fills the block, and a write that reaches or crosses
 * its end goes through WriteSlow and UpdateWriteCache. After a failed lock nothing more is stored,
 * but the position keeps counting, and CompleteWriting reports the failure.
 */
#include "Runtime/Serialize/SerializationCaching/CachedWriter.h"

#include <algorithm>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/SerializationCaching/CacheWriterBase.h"

void CachedWriter::InitWrite(CacheWriterBase& sink)
{
    m_Sink = &sink;
    m_BlockSize = sink.GetCacheSize();
    m_Failed = m_BlockSize == 0;
    m_HasBlock = false;
    m_Block = 0;
    m_BlockBegin = m_BlockEnd = m_Cursor = nullptr;
    m_Lost = 0;
    if (!m_Failed)
        LockBlock(0);
}

void CachedWriter::LockBlock(size_t index)
{
    uint8_t* begin = nullptr;
    uint8_t* end = nullptr;
    // A sink has to provide full blocks, since the write window is set to m_BlockSize whatever
    // `end` says.
    if (!m_Sink->LockCacheBlock(index, &begin, &end) || size_t(end - begin) < m_BlockSize)
    {
        if (!m_Failed)
            ErrorString("Error while writing serialized data.");
        m_Failed = true;
        m_HasBlock = false;
        // With block 0 and null pointers, GetPosition consists of m_Lost alone.
        m_Block = 0;
        m_BlockBegin = m_BlockEnd = m_Cursor = nullptr;
        return;
    }
    m_HasBlock = true;
    m_Block = index;
    m_BlockBegin = m_Cursor = begin;
    m_BlockEnd = begin + m_BlockSize;
}

size_t CachedWriter::GetPosition() const
{
    return size_t(m_Cursor - m_BlockBegin) + m_Block * m_BlockSize + m_Lost;
}

// Takes at most one block's worth. With 256-byte blocks, position 200 and size 100, 56 bytes fit,
// the new position is 300, and 44 bytes go to the start of block 1. A write that exactly fills a
// block also moves on, leaving the cursor at the start of the next one.
void CachedWriter::UpdateWriteCache(const uint8_t* src, size_t size)
{
    const size_t position = GetPosition();
    const size_t fits = std::min(size, size_t(m_BlockEnd - m_Cursor));
    std::memcpy(m_Cursor, src, fits);
    const size_t newPosition = position + size;
    const size_t newBlock = newPosition / m_BlockSize;
    if (newBlock != m_Block)
    {
        m_Sink->UnlockCacheBlock(m_Block);
        m_HasBlock = false;
        LockBlock(newBlock);
        if (m_Failed)
        {
            // Counts the whole piece, including bytes that reached the old block, because
            // LockBlock has reset the other parts of the position.
            m_Lost = newPosition;
            return;
        }
    }
    m_Cursor = m_BlockBegin + (newPosition - newBlock * m_BlockSize);
    std::memcpy(m_BlockBegin, src + fits, size - fits);
}

void CachedWriter::WriteSlow(const uint8_t* src, size_t size)
{
    while (size != 0)
    {
        const size_t piece = std::min(size, m_BlockSize);
        if (m_Failed)
        {
            // Nothing more reaches the sink; the position keeps counting so callers see the size.
            m_Lost += size;
            return;
        }
        UpdateWriteCache(src, piece);
        src += piece;
        size -= piece;
    }
}

void CachedWriter::Align4Write()
{
    static const uint8_t kZeros[4] = {};
    // Position 5 gives 3 and position 8 gives 0; the outer modulo turns 4 into 0.
    const size_t padding = (4 - GetPosition() % 4) % 4;
    if (padding != 0)
        Write(kZeros, padding);
}

bool CachedWriter::CompleteWriting()
{
    const size_t position = GetPosition();
    if (m_HasBlock)
    {
        // The last block is released before the sink is told the total size. The sink is told even
        // after a failure, though the result is then false.
        m_Sink->UnlockCacheBlock(m_Block);
        m_HasBlock = false;
    }
    const bool completed = m_Sink->CompleteWriting(position);
    return !m_Failed && completed;
}
