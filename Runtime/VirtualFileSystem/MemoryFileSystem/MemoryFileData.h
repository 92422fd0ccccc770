#pragma once
// The bytes of a memory file: one contiguous buffer that grows geometrically, either owned or
// wrapping memory handed in by the caller. Shared between nodes, open views and data locks through
// an atomic reference count; a holder that wants to write to shared data duplicates it first.
#include <atomic>
#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"

class MemoryFileData
{
public:
    // Memory files are held in the address space; anything larger is refused, not attempted.
    static constexpr uint64_t kMaxSize = uint64_t(1) << 31;

    // An empty file of its own (reference count 1). Null when memory is exhausted.
    static MemoryFileData* Create();
    // Wraps `data`; with an owner label the memory is freed with it when the last holder lets go.
    static MemoryFileData* CreateWrapping(const void* data, uint64_t size, const MemLabelId* owner);
    // A private copy (reference count 1), or null.
    MemoryFileData* Duplicate() const;

    void Retain() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    void Release();
    int RefCount() const { return m_RefCount.load(std::memory_order_acquire); }

    uint64_t Size() const { return m_Size; }
    const uint8_t* Bytes() const { return m_Bytes; }
    // The bytes available at `position` (0 at or past the end), copied into `buffer`.
    uint64_t Read(uint64_t position, void* buffer, uint64_t size) const;
    // Writing past the end fills the gap with zeros. False when the size limit or memory runs out.
    bool Write(uint64_t position, const void* data, uint64_t size);
    bool SetLength(uint64_t length);

private:
    MemoryFileData() = default;
    ~MemoryFileData();
    bool Reserve(uint64_t capacity);

    uint8_t* m_Bytes = nullptr;
    uint64_t m_Size = 0;
    uint64_t m_Capacity = 0;
    bool m_Wrapping = false;    // m_Bytes is the caller's memory
    bool m_OwnsWrapped = false; // ... and is freed with m_OwnerLabel
    MemLabelId m_OwnerLabel = kMemFile;
    std::atomic<int> m_RefCount{1};
};
