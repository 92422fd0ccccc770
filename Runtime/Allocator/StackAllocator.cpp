#include "Runtime/Allocator/StackAllocator.h"

#include <cstring>

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Logging/LogAssert.h"

StackAllocator::StackAllocator(size_t blockSize, MemLabelId overflowLabel, const char* name)
    : BaseAllocator(name), m_RequestedSize(ClampBlockSize(blockSize)), m_OverflowLabel(overflowLabel)
{
    ResizeBlock(m_RequestedSize);
}

size_t StackAllocator::ClampBlockSize(size_t size)
{
    if (size <= ThreadTempStack::kMaxBlockSize)
        return size;
    WarningString("The temporary allocator block is limited to 4 GiB; the larger size was reduced");
    return ThreadTempStack::kMaxBlockSize;
}

StackAllocator::~StackAllocator()
{
    GetMemoryManager().Deallocate(m_Stack.block, kMemManager);
}

void StackAllocator::ResizeBlock(size_t size)
{
    GetMemoryManager().Deallocate(m_Stack.block, kMemManager);
    m_Stack.block = static_cast<char*>(GetMemoryManager().Allocate(
        size, 16, kMemManager, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
    m_Stack.blockSize = m_Stack.block != nullptr ? size : 0;
    m_Stack.top = nullptr;
    SetReservedMemorySize(m_Stack.blockSize);
}

void* StackAllocator::Allocate(size_t size, size_t align)
{
    void* p = m_Stack.Allocate(size, align);
    if (p != nullptr)
        return p;
    return GetMemoryManager().Allocate(size, align, m_OverflowLabel, kAllocateOptionReturnNullIfOutOfMemory,
                                       __FILE__, __LINE__);
}

void StackAllocator::Deallocate(void* p)
{
    if (p != nullptr && !m_Stack.Deallocate(p))
        GetMemoryManager().Deallocate(p, m_OverflowLabel);
}

bool StackAllocator::TryDeallocate(void* p)
{
    if (p == nullptr || !m_Stack.InBlock(p))
        return false;
    Deallocate(p);
    return true;
}

void* StackAllocator::Reallocate(void* p, size_t size, size_t align)
{
    if (p == nullptr)
        return Allocate(size, align);
    if (!m_Stack.InBlock(p))
    {
        return GetMemoryManager().Reallocate(p, size, align, m_OverflowLabel,
                                             kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
    }
    ThreadTempStack::Header* header = ThreadTempStack::GetHeader(p);
    const size_t oldSize = header->sizeAndFreed >> 1;
    const bool aligned = (reinterpret_cast<size_t>(p) & (align - 1)) == 0;
    const bool isTop = p == m_Stack.top;
    if (aligned && (isTop || size <= oldSize))
    {
        const size_t room = size_t(m_Stack.block + m_Stack.blockSize - static_cast<char*>(p));
        if (size <= room)
        {
            m_Stack.Resize(p, size);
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
    return p != nullptr && m_Stack.InBlock(p);
}

size_t StackAllocator::GetPtrSize(const void* p) const
{
    if (!m_Stack.InBlock(p))
    {
        BaseAllocator* overflow = GetMemoryManager().GetAllocatorContainingPtr(p);
        return overflow != nullptr ? overflow->GetPtrSize(p) : 0;
    }
    return ThreadTempStack::GetHeader(p)->sizeAndFreed >> 1;
}

size_t StackAllocator::GetAllocatedMemorySize() const
{
    return m_Stack.GetAllocatedBytes();
}

size_t StackAllocator::GetPeakAllocatedMemorySize() const
{
    return m_Stack.GetPeakAllocatedBytes();
}

size_t StackAllocator::GetBookKeepingMemorySize() const
{
    // Every live allocation costs one header; counting it apart would cost the bump path a store.
    return GetNumberOfAllocations() * kHeaderSize;
}

size_t StackAllocator::GetNumberOfAllocations() const
{
    return m_Stack.GetNumberOfAllocations();
}

void StackAllocator::FrameMaintenance(bool)
{
    if (m_RequestedSize != m_Stack.blockSize && m_Stack.top == nullptr)
        ResizeBlock(m_RequestedSize);
}

void StackAllocator::WalkAllocations(WalkAllocationsCallback callback, void* userData) const
{
    for (char* p = m_Stack.top; p != nullptr; p = ThreadTempStack::GetHeader(p)->previous)
    {
        const size_t sizeAndFreed = ThreadTempStack::GetHeader(p)->sizeAndFreed;
        if ((sizeAndFreed & 1) == 0)
            callback(p, sizeAndFreed >> 1, nullptr, userData);
    }
}
