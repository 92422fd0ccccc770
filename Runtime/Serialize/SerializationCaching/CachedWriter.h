#pragma once
// Writes a stream into a block-divided sink. The fast path is one comparison and a memcpy.
#include <cstddef>
#include <cstdint>
#include <cstring>

class CacheWriterBase;

class CachedWriter
{
public:
    CachedWriter() = default;
    CachedWriter(const CachedWriter&) = delete;
    CachedWriter& operator=(const CachedWriter&) = delete;

    void InitWrite(CacheWriterBase& sink);
    // Unlocks the current block and returns the sink's CompleteWriting(position).
    bool CompleteWriting();

    void Write(const void* src, size_t size)
    {
        if (size < size_t(m_BlockEnd - m_Cursor))
        {
            std::memcpy(m_Cursor, src, size);
            m_Cursor += size;
        }
        else
        {
            WriteSlow(static_cast<const uint8_t*>(src), size);
        }
    }
    template <class T>
    void Write(const T& value)
    {
        Write(&value, sizeof(T));
    }
    // Appends zero bytes until the position is a multiple of 4.
    void Align4Write();
    size_t GetPosition() const;
    bool HasFailed() const { return m_Failed; }
    CacheWriterBase* GetSink() const { return m_Sink; }

private:
    void WriteSlow(const uint8_t* src, size_t size);
    void UpdateWriteCache(const uint8_t* src, size_t size);
    void LockBlock(size_t index);

    CacheWriterBase* m_Sink = nullptr;
    size_t m_Block = 0;
    bool m_HasBlock = false;
    size_t m_BlockSize = 0;
    uint8_t* m_BlockBegin = nullptr;
    uint8_t* m_BlockEnd = nullptr;
    uint8_t* m_Cursor = nullptr;
    bool m_Failed = false;
    // After a failed lock, the bytes that were dropped (and the position they stopped at).
    size_t m_Lost = 0;
};
