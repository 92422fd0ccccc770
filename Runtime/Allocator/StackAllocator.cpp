#include "Runtime/Allocator/StackAllocator.h"

#include <cstring>

#include "Runtime/Allocator/MemoryManager.h"

StackAllocator::StackAllocator(size_t blockSize, MemLabelId overflowLabel, const char* name)
    : BaseAllocator(name), m_Block(nullptr), m_BlockSize(0), m_RequestedSize(blockSize), m_Top(nullptr),
      m_OverflowLabel(overflowLabel)
{
    ResizeBlock(blockSize);
}

StackAllocator::~StackAllocator()
{
    GetMemoryManager().Deallocate(m_Block, kMemManager);
}

void StackAllocator::ResizeBlock(size_t size)
{
    GetMemoryManager().Deallocate(m_Block, kMemManager);
    m_Block = static_cast<char*>(GetMemoryManager().Allocate(
        size, 16, kMemManager, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
    m_BlockSize = m_Block != nullptr ? size : 0;
    SetReservedMemorySize(m_BlockSize);
}

void* StackAllocator::Allocate(size_t size, size_t align)
{
    void* p = AllocateInBlock(size, align);
    if (p != nullptr)
        return p;
    return GetMemoryManager().Allocate(size, align, m_OverflowLabel, kAllocateOptionReturnNullIfOutOfMemory,
                                       __FILE__, __LINE__);
}

void StackAllocator::Deallocate(void* p)
{
    if (p != nullptr && !DeallocateInBlock(p))
        GetMemoryManager().Deallocate(p, m_OverflowLabel);
}

bool StackAllocator::TryDeallocate(void* p)
{
    if (p == nullptr || !InBlock(p))
        return false;
    Deallocate(p);
    return true;
}

void* StackAllocator::Reallocate(void* p, size_t size, size_t align)
{
    if (p == nullptr)
        return Allocate(size, align);
    if (!InBlock(p))
    {
        return GetMemoryManager().Reallocate(p, size, align, m_OverflowLabel,
                                             kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
    }
    Header* header = GetHeader(p);
    const size_t oldSize = header->sizeAndFreed >> 1;
    const bool aligned = (reinterpret_cast<size_t>(p) & (align - 1)) == 0;
    if (aligned && (p == m_Top || size <= oldSize))
    {
        const size_t room = size_t(m_Block + m_BlockSize - static_cast<char*>(p));
        if (size <= room)
        {
            header->sizeAndFreed = size << 1;
            RemoveAllocationSingleWriter(oldSize, 0);
            AddAllocationSingleWriter(size, 0);
            return p;
        }
    }
    void* q = Allocate(size, align);
    if (q == nullptr)
        return nullptr;
    std::memcpy(q, p, oldSize < size ? oldSize : size);
    Deallocate(p);
    return q;
}

bool StackAllocator::Contains(const void* p) const
{
    return p != nullptr && InBlock(p);
}

size_t StackAllocator::GetPtrSize(const void* p) const
{
    if (!InBlock(p))
    {
        BaseAllocator* overflow = GetMemoryManager().GetAllocatorContainingPtr(p);
        return overflow != nullptr ? overflow->GetPtrSize(p) : 0;
    }
    return GetHeader(p)->sizeAndFreed >> 1;
}

void StackAllocator::FreeAllAllocations()
{
    m_Top = nullptr;
    m_NumAllocations.store(0, std::memory_order_relaxed);
    m_AllocatedBytes.store(0, std::memory_order_relaxed);
    m_BookKeepingBytes.store(0, std::memory_order_relaxed);
}

void StackAllocator::FrameMaintenance(bool)
{
    if (m_RequestedSize != m_BlockSize && m_Top == nullptr)
        ResizeBlock(m_RequestedSize);
}

void StackAllocator::WalkAllocations(WalkAllocationsCallback callback, void* userData) const
{
    for (char* p = m_Top; p != nullptr; p = GetHeader(p)->previous)
    {
        if ((GetHeader(p)->sizeAndFreed & 1) == 0)
            callback(p, GetHeader(p)->sizeAndFreed >> 1, nullptr, userData);
    }
}
