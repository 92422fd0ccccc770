#pragma once
// The per-thread allocator for short-lived memory (kMemTempAlloc): one block used as a stack. Each
// allocation is preceded by a 16-byte header (the previous top allocation and the size shifted left
// by one with a freed flag), so allocations may be freed in any order: space returns when every
// allocation above it has been freed too. Requests that do not fit go to the overflow label.
// Used only by its own thread; other threads only read the counters.
#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/MemoryLabels.h"

class StackAllocator : public BaseAllocator
{
public:
    static constexpr size_t kHeaderSize = 16;

    StackAllocator(size_t blockSize, MemLabelId overflowLabel, const char* name);
    ~StackAllocator() override;

    void* Allocate(size_t size, size_t align) override;
    void* Reallocate(void* p, size_t size, size_t align) override;
    void Deallocate(void* p) override;
    bool TryDeallocate(void* p) override;
    bool Contains(const void* p) const override;
    size_t GetPtrSize(const void* p) const override;
    void FrameMaintenance(bool cleanup) override;
    void WalkAllocations(WalkAllocationsCallback callback, void* userData) const override;

    // Applied by FrameMaintenance once the stack is empty.
    void SetRequestedSize(size_t size) { m_RequestedSize = size; }
    size_t GetRequestedSize() const { return m_RequestedSize; }
    size_t GetBlockSize() const { return m_BlockSize; }
    MemLabelId GetOverflowLabel() const { return m_OverflowLabel; }
    bool IsEmpty() const { return m_Top == nullptr; }
    void FreeAllAllocations();

    // The fast paths, inline for the manager's temporary route: null / false when the request is
    // not for the block, and the caller takes the general path.
    void* AllocateInBlock(size_t size, size_t align)
    {
        const size_t headerSize = AlignSize(kHeaderSize, align);
        char* const start = AlignPtr(TopEnd(), align);
        const size_t offset = size_t(start - m_Block);
        if (m_Block == nullptr || size > m_BlockSize || offset + headerSize > m_BlockSize - size)
            return nullptr;
        char* const user = start + headerSize;
        Header* header = GetHeader(user);
        header->previous = m_Top;
        header->sizeAndFreed = size << 1;
        m_Top = user;
        AddAllocationSingleWriter(size, kHeaderSize);
        return user;
    }
    bool DeallocateInBlock(void* p)
    {
        if (!InBlock(p))
            return false;
        Header* header = GetHeader(p);
        const size_t sizeAndFreed = header->sizeAndFreed;
        RemoveAllocationSingleWriter(sizeAndFreed >> 1, kHeaderSize);
        if (p != m_Top)
        {
            // Not the top: only marked; the space returns when everything above it is freed.
            header->sizeAndFreed = sizeAndFreed | 1;
            return true;
        }
        // Pop it and every freed allocation beneath, so the top is the newest live one again.
        m_Top = header->previous;
        while (m_Top != nullptr && (GetHeader(m_Top)->sizeAndFreed & 1) != 0)
            m_Top = GetHeader(m_Top)->previous;
        return true;
    }

private:
    struct Header
    {
        char* previous;
        size_t sizeAndFreed;
    };
    static Header* GetHeader(const void* p)
    {
        return reinterpret_cast<Header*>(const_cast<char*>(static_cast<const char*>(p)) - kHeaderSize);
    }
    bool InBlock(const void* p) const
    {
        return static_cast<const char*>(p) >= m_Block && static_cast<const char*>(p) < m_Block + m_BlockSize;
    }
    char* TopEnd() const
    {
        return m_Top == nullptr ? m_Block : m_Top + (GetHeader(m_Top)->sizeAndFreed >> 1);
    }
    void ResizeBlock(size_t size);

    char* m_Block;
    size_t m_BlockSize;
    size_t m_RequestedSize;
    char* m_Top;
    MemLabelId m_OverflowLabel;
};
