/*
 * Stores a file's bytes in one buffer and changes them through Write and SetLength, both of which
 * rely on Reserve for room. Reserve is also where wrapped memory is exchanged for a buffer of the
 * file's own, so the caller's bytes are not modified. The reference count covers only lifetime:
 * Release destroys the object with the last reference, and nothing here locks the contents.
 */
#include "Runtime/VirtualFileSystem/MemoryFileSystem/MemoryFileData.h"

#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"

MemoryFileData* MemoryFileData::Create()
{
    void* storage = ZELTA_MALLOC_NULL(kMemFile, sizeof(MemoryFileData));
    return storage != nullptr ? new (storage) MemoryFileData() : nullptr;
}

MemoryFileData* MemoryFileData::CreateWrapping(const void* data, uint64_t size, const MemLabelId* owner)
{
    if (size > kMaxSize || (data == nullptr && size > 0))
        return nullptr;
    MemoryFileData* file = Create();
    if (file == nullptr)
        return nullptr;
    // The const is cast away for storage only, since Write and SetLength go through Reserve, which
    // copies wrapped memory first.
    file->m_Bytes = static_cast<uint8_t*>(const_cast<void*>(data));
    file->m_Size = size;
    file->m_Capacity = size;
    file->m_Wrapping = true;
    file->m_OwnsWrapped = owner != nullptr;
    if (owner != nullptr)
        file->m_OwnerLabel = *owner;
    return file;
}

MemoryFileData* MemoryFileData::Duplicate() const
{
    MemoryFileData* copy = Create();
    if (copy == nullptr)
        return nullptr;
    if (m_Size > 0 && !copy->Write(0, m_Bytes, m_Size))
    {
        copy->Release();
        return nullptr;
    }
    return copy;
}

MemoryFileData::~MemoryFileData()
{
    if (!m_Wrapping)
        ZELTA_FREE(kMemFile, m_Bytes);
    else if (m_OwnsWrapped)
        ZELTA_FREE(m_OwnerLabel, m_Bytes);
}

void MemoryFileData::Release()
{
    // fetch_sub returns the count before the subtraction, so 1 means this was the last reference.
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    this->~MemoryFileData();
    ZELTA_FREE(kMemFile, this);
}

uint64_t MemoryFileData::Read(uint64_t position, void* buffer, uint64_t size) const
{
    if (position >= m_Size)
        return 0;
    const uint64_t available = m_Size - position;
    const uint64_t count = size < available ? size : available;
    if (count > 0)
        std::memcpy(buffer, m_Bytes + position, static_cast<size_t>(count));
    return count;
}

bool MemoryFileData::Reserve(uint64_t capacity)
{
    // Wrapped memory fails this test even when it is large enough, which forces the copy that
    // makes it writable.
    if (capacity <= m_Capacity && !m_Wrapping)
        return true;
    if (capacity > kMaxSize)
        return false;
    // Doubling keeps repeated small appends cheap. From a capacity of 4096, a need of 5000 gives
    // 8192, and a need of 20000 gives exactly 20000.
    uint64_t grown = m_Capacity < 4096 ? 4096 : m_Capacity * 2;
    if (grown < capacity)
        grown = capacity;
    if (grown > kMaxSize)
        grown = kMaxSize;
    uint8_t* bytes = static_cast<uint8_t*>(ZELTA_MALLOC_NULL(kMemFile, static_cast<size_t>(grown)));
    if (bytes == nullptr)
        return false;
    if (m_Size > 0)
        std::memcpy(bytes, m_Bytes, static_cast<size_t>(m_Size));
    // Wrapped memory is left to its owner (or freed with its label) and replaced by our own.
    if (!m_Wrapping)
        ZELTA_FREE(kMemFile, m_Bytes);
    else if (m_OwnsWrapped)
        ZELTA_FREE(m_OwnerLabel, m_Bytes);
    m_Bytes = bytes;
    m_Capacity = grown;
    m_Wrapping = false;
    m_OwnsWrapped = false;
    return true;
}

bool MemoryFileData::Write(uint64_t position, const void* data, uint64_t size)
{
    if (position > kMaxSize || size > kMaxSize - position)
        return false;
    const uint64_t end = position + size;
    // Asks for at least m_Size, because a copy out of wrapped memory must hold the existing bytes
    // even when the write ends before them.
    if (!Reserve(end > m_Size ? end : m_Size))
        return false;
    if (position > m_Size)
        std::memset(m_Bytes + m_Size, 0, static_cast<size_t>(position - m_Size));
    if (size > 0)
        std::memcpy(m_Bytes + position, data, static_cast<size_t>(size));
    if (end > m_Size)
        m_Size = end;
    return true;
}

bool MemoryFileData::SetLength(uint64_t length)
{
    if (length > m_Size)
    {
        if (!Reserve(length))
            return false;
        // The spare capacity can still hold bytes from before an earlier shrink, so it is cleared
        // before it becomes readable.
        std::memset(m_Bytes + m_Size, 0, static_cast<size_t>(length - m_Size));
    }
    else if (m_Wrapping && !Reserve(m_Size))
        return false;
    m_Size = length;
    return true;
}
