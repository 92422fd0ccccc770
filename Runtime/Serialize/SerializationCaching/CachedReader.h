#pragma once
// Reads a range of a block-divided source. The fast path is one comparison and a memcpy inside the
// locked block. Every failure (a position outside the range or the source, a failed block read)
// logs the corruption message once and sets a sticky flag; from then on reads yield zeros.
#include <cstddef>
#include <cstdint>
#include <cstring>

class CacheReaderBase;
struct ResourceImageGroup;

class CachedReader
{
public:
    CachedReader() = default;
    ~CachedReader();
    CachedReader(const CachedReader&) = delete;
    CachedReader& operator=(const CachedReader&) = delete;

    // Reads [start, start + size) of `source`.
    void InitRead(CacheReaderBase& source, size_t start, size_t size);
    // Checks bounds at the current position, unlocks and returns the absolute end position.
    size_t End();

    void Read(void* dst, size_t size)
    {
        if (size <= size_t(m_BlockEnd - m_Cursor))
        {
            std::memcpy(dst, m_Cursor, size);
            m_Cursor += size;
        }
        else
        {
            ReadSlow(dst, size);
        }
    }
    template <class T>
    void Read(T& value)
    {
        Read(&value, sizeof(T));
    }
    void Skip(size_t size)
    {
        if (size <= size_t(m_BlockEnd - m_Cursor))
            m_Cursor += size;
        else
            SkipSlow(size);
    }
    // Rounds the absolute position (not the offset in the block) up to a multiple of 4.
    void Align4Read()
    {
        const size_t position = size_t(m_Cursor - m_BlockBegin) + m_Block * m_BlockSize;
        const size_t padding = (0 - position) & 3;
        if (padding <= size_t(m_BlockEnd - m_Cursor))
            m_Cursor += padding;
        else
            Align4ReadSlow();
    }

    size_t GetPosition() const;
    void SetAbsolutePosition(size_t position);
    size_t GetRangeStart() const { return m_RangeStart; }
    size_t GetRangeEnd() const { return m_RangeEnd; }
    // Bytes left between the position and the range end (0 once out of bounds).
    size_t GetRemainingBytes() const;
    bool IsOutOfBounds() const { return m_OutOfBounds; }
    // Reports damage found by a caller (an impossible count) like a read outside the range.
    void ReportCorruption();

    CacheReaderBase* GetSource() const { return m_Source; }
    void SetResourceImageGroup(const ResourceImageGroup* group) { m_ResourceImageGroup = group; }
    const ResourceImageGroup* GetResourceImageGroup() const { return m_ResourceImageGroup; }

private:
    void ReadSlow(void* dst, size_t size);
    void SkipSlow(size_t size);
    void Align4ReadSlow();
    void UpdateReadCache(uint8_t* dst, size_t size);
    // True (and reported once) when [position, position + size) is not readable.
    bool OutOfBoundsError(size_t position, size_t size);
    bool LockBlock(size_t index);
    void UnlockBlock();
    void EnterOutOfBounds();

    CacheReaderBase* m_Source = nullptr;
    // The whole source when it lies in memory, else null.
    const uint8_t* m_Memory = nullptr;
    size_t m_Block = 0;
    bool m_HasBlock = false;
    size_t m_BlockSize = 0;
    size_t m_RangeStart = 0;
    size_t m_RangeEnd = 0;
    uint8_t* m_BlockBegin = nullptr;
    // The locked block's end clamped to the range end (for a source in memory, the range end).
    uint8_t* m_BlockEnd = nullptr;
    uint8_t* m_Cursor = nullptr;
    bool m_OutOfBounds = false;
    // The position reported once the reader is out of bounds (reads no longer move it).
    size_t m_FrozenPosition = 0;
    const ResourceImageGroup* m_ResourceImageGroup = nullptr;
};
