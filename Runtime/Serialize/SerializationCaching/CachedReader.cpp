/*
 * Serves reads from a source by keeping one block locked and a cursor inside it. InitRead has to
 * come first; the inline calls then move the cursor, and whatever does not fit before m_BlockEnd
 * falls to the slow functions here, which check bounds and change blocks through
 * SetAbsolutePosition. A failure freezes the position and closes the gap between cursor and
 * m_BlockEnd, so later non-empty reads take the slow path and get zeros. The source must stay
 * alive until End or the destructor has released the block.
 */
#include "Runtime/Serialize/SerializationCaching/CachedReader.h"

#include <algorithm>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/SerializationCaching/CacheReaderBase.h"
#include "Runtime/Utilities/StringFormat.h"

CachedReader::~CachedReader()
{
    UnlockBlock();
}

void CachedReader::InitRead(CacheReaderBase& source, size_t start, size_t size)
{
    // Has to run before m_Source and m_Block change, because it releases the old block through the
    // old source.
    UnlockBlock();
    m_Source = &source;
    m_BlockSize = source.GetCacheSize();
    m_RangeStart = start;
    // Saturates instead of wrapping: start 16 with size SIZE_MAX ends at SIZE_MAX, not at 15.
    m_RangeEnd = size > SIZE_MAX - start ? SIZE_MAX : start + size;
    m_OutOfBounds = false;
    m_FrozenPosition = start;
    m_Block = m_BlockSize != 0 ? start / m_BlockSize : 0;
    m_Memory = source.GetAddressOfMemory();
    m_BlockBegin = m_BlockEnd = m_Cursor = nullptr;
    // Positions are divided by the block size, so a zero size goes out of bounds here, before the
    // first division.
    if (m_BlockSize == 0)
    {
        EnterOutOfBounds();
        return;
    }
    SetAbsolutePosition(start);
}

// Leaves the out-of-bounds flag set even after a clean run, so IsOutOfBounds has to be asked
// before this call. Later reads yield zeros without logging anything.
size_t CachedReader::End()
{
    if (!m_OutOfBounds)
        OutOfBoundsError(GetPosition(), 0);
    const size_t position = GetPosition();
    UnlockBlock();
    m_BlockBegin = m_BlockEnd = m_Cursor = nullptr;
    m_Block = 0;
    m_FrozenPosition = position;
    m_OutOfBounds = true;
    return position;
}

size_t CachedReader::GetPosition() const
{
    if (m_OutOfBounds)
        return m_FrozenPosition;
    // For a source in memory the offset may exceed one block: with 256-byte blocks, block 1 locked
    // and the cursor 600 bytes in, the position is 856.
    return size_t(m_Cursor - m_BlockBegin) + m_Block * m_BlockSize;
}

size_t CachedReader::GetRemainingBytes() const
{
    if (m_OutOfBounds)
        return 0;
    // The range end may lie past the source or be saturated, so the source length limits the count
    // as well: range end SIZE_MAX, length 1000 and position 900 leave 100.
    const size_t end = std::min(m_RangeEnd, m_Source->GetFileLength());
    const size_t position = GetPosition();
    return position < end ? end - position : 0;
}

void CachedReader::ReportCorruption()
{
    if (!m_OutOfBounds)
    {
        // Taken before the flag is set, since GetPosition answers with the frozen value
        // afterwards.
        m_FrozenPosition = GetPosition();
        EnterOutOfBounds();
    }
}

// Callers store m_FrozenPosition first. A block that is locked stays locked until End, InitRead or
// the destructor releases it.
void CachedReader::EnterOutOfBounds()
{
    if (m_OutOfBounds)
        return;
    m_OutOfBounds = true;
    ErrorString(
        Format("The file '%s' is corrupted! Remove it and launch zelta again!\n[Position out of bounds!]",
               m_Source != nullptr ? m_Source->GetPathName() : ""));
    // Nothing is readable from now on: the fast path always fails and reads yield zeros.
    m_BlockEnd = m_Cursor;
}

// A position equal to the length or the range end passes with size 0, so the cursor may rest at
// the end. With length 100 and position 96, size 4 passes and size 8 fails because only 4 bytes
// remain.
bool CachedReader::OutOfBoundsError(size_t position, size_t size)
{
    if (m_OutOfBounds)
        return true;
    const size_t length = m_Source->GetFileLength();
    // "position + size exceeds end" is computed as size > end - position so that it cannot wrap.
    const bool outside = position > length || size > length - position || position > m_RangeEnd ||
                         size > m_RangeEnd - position || position < m_RangeStart;
    if (!outside)
        return false;
    m_FrozenPosition = position;
    EnterOutOfBounds();
    return true;
}

// The fields change only after the source has granted the block, so a failure leaves no block
// marked as held.
bool CachedReader::LockBlock(size_t index)
{
    uint8_t* begin = nullptr;
    uint8_t* end = nullptr;
    if (!m_Source->LockCacheBlock(index, &begin, &end))
        return false;
    m_HasBlock = true;
    m_Block = index;
    m_BlockBegin = begin;
    const size_t blockStart = index * m_BlockSize;
    // Cannot wrap: SetAbsolutePosition has checked its position against the range end, and the
    // block starts at or before that position. With 256-byte blocks and range end 300, block 1 has
    // 44 readable bytes.
    const size_t readable = m_RangeEnd - blockStart;
    m_BlockEnd = size_t(end - begin) > readable ? begin + readable : end;
    // A source that lies in memory is contiguous past its blocks: the fast path may run on to the
    // range end instead of stopping at every block boundary. The block stays the one locked, and
    // positions stay block index * block size + offset, which contiguity keeps exact.
    if (m_Memory != nullptr && begin == m_Memory + blockStart)
    {
        // With 1000 bytes in memory, 256-byte blocks and block 1 locked, the window covers 256 to
        // 1000, which is 744 bytes. An empty block at the end keeps its own end.
        const size_t stop = std::min(m_RangeEnd, m_Source->GetFileLength());
        if (stop > blockStart)
            m_BlockEnd = begin + (stop - blockStart);
    }
    return true;
}

// Harmless when repeated. It relies on m_Block still being the index that was locked, so m_Block
// may change only after this call.
void CachedReader::UnlockBlock()
{
    if (m_HasBlock)
    {
        m_Source->UnlockCacheBlock(m_Block);
        m_HasBlock = false;
    }
}

void CachedReader::SetAbsolutePosition(size_t position)
{
    if (OutOfBoundsError(position, 0))
        return;
    const size_t index = position / m_BlockSize;
    if (!m_HasBlock || index != m_Block)
    {
        // Released before the next lock, so the reader never holds two blocks of a source at once.
        UnlockBlock();
        if (!LockBlock(index))
        {
            // A block that cannot be read (a failed file read) is damage like a short file.
            m_FrozenPosition = position;
            m_BlockBegin = m_BlockEnd = m_Cursor = nullptr;
            EnterOutOfBounds();
            return;
        }
    }
    const size_t offset = position - index * m_BlockSize;
    // An offset equal to the block's length is allowed. At the end of a source whose length is a
    // multiple of the block size, the index is one past the last block, the source hands out an
    // empty block, and offset 0 fits.
    if (offset > size_t(m_BlockEnd - m_BlockBegin))
    {
        // The block is shorter than the source length promised.
        m_FrozenPosition = position;
        m_Cursor = m_BlockEnd;
        EnterOutOfBounds();
        return;
    }
    m_Cursor = m_BlockBegin + offset;
}

void CachedReader::SkipSlow(size_t size)
{
    // Checked before the addition, which a size from a file could make wrap.
    const size_t position = GetPosition();
    if (OutOfBoundsError(position, size))
        return;
    SetAbsolutePosition(position + size);
}

void CachedReader::Align4ReadSlow()
{
    const size_t position = GetPosition();
    // Position 5 becomes 8, and 8 stays 8.
    const size_t aligned = (position + 3) & ~size_t(3);
    if (aligned != position)
        Skip(aligned - position);
}

// Copies at most one block's worth, which callers ensure, so the bytes lie in two neighbouring
// blocks at most.
void CachedReader::UpdateReadCache(uint8_t* dst, size_t size)
{
    const size_t position = GetPosition();
    if (OutOfBoundsError(position, size))
    {
        std::memset(dst, 0, size);
        return;
    }
    // The cursor may rest at the end of a finished block. Setting the same position again locks
    // the following block, where that position has offset 0.
    SetAbsolutePosition(position);
    const size_t available = m_OutOfBounds ? 0 : std::min(size, size_t(m_BlockEnd - m_Cursor));
    if (available != 0)
        std::memcpy(dst, m_Cursor, available);
    if (m_OutOfBounds)
    {
        std::memset(dst, 0, size);
        return;
    }
    m_Cursor += available;
    if (available == size)
        return;
    SetAbsolutePosition(position + available);
    const size_t rest = size - available;
    // The first part has been delivered already, so only the rest is zeroed.
    if (m_OutOfBounds || rest > size_t(m_BlockEnd - m_Cursor))
    {
        ReportCorruption();
        std::memset(dst + available, 0, rest);
        return;
    }
    std::memcpy(dst + available, m_Cursor, rest);
    m_Cursor += rest;
}

// Works in three steps. With 256-byte blocks, position 200 and size 700, it takes 56 bytes from
// the current block, 512 bytes directly, and the last 132 through the next block. The whole size
// is checked first, so a read crossing the end gives zeros throughout, not a partial copy.
void CachedReader::ReadSlow(void* destination, size_t size)
{
    uint8_t* dst = static_cast<uint8_t*>(destination);
    size_t position = GetPosition();
    if (OutOfBoundsError(position, size))
    {
        std::memset(dst, 0, size);
        return;
    }
    // The rest of the current block first.
    const size_t offsetInBlock = position % m_BlockSize;
    if (offsetInBlock != 0)
    {
        const size_t piece = std::min(size, m_BlockSize - offsetInBlock);
        UpdateReadCache(dst, piece);
        dst += piece;
        size -= piece;
        position += piece;
    }
    // Whole blocks straight into the destination, bypassing the cache.
    const size_t wholeBlocks = size / m_BlockSize;
    if (wholeBlocks != 0 && !m_OutOfBounds)
    {
        const size_t bytes = wholeBlocks * m_BlockSize;
        if (!m_Source->DirectRead(dst, position, bytes))
        {
            // dst and size have not advanced, so the final memset also covers what the failed read
            // may have written.
            m_FrozenPosition = position;
            EnterOutOfBounds();
        }
        else
        {
            dst += bytes;
            size -= bytes;
            position += bytes;
            // DirectRead does not move the cursor. This brings it up to date and locks the block
            // that follows.
            SetAbsolutePosition(position);
        }
    }
    while (size != 0 && !m_OutOfBounds)
    {
        const size_t piece = std::min(size, m_BlockSize);
        UpdateReadCache(dst, piece);
        dst += piece;
        size -= piece;
    }
    if (size != 0)
        std::memset(dst, 0, size);
}
