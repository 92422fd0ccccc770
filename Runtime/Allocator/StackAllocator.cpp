/*
 * Serves temporary allocations from a single block and sends what does not fit to the memory
 * manager under an overflow label. The stack's state lives in the object or, while bound, in a
 * thread-local; m_State points to the current one and the methods work through it. Frees and
 * resizes first test whether a pointer lies in the block, since overflow memory belongs to the
 * manager. Size and count figures are published by the owning thread for others to read.
 */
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
    // Moves the state back into the object first, so that the block freed below is the one in use.
    if (m_State != &m_OwnState)
        UnbindFromThread();
    GetMemoryManager().Deallocate(m_OwnState.block, kMemManager);
}

void StackAllocator::BindToThread()
{
    // A thread holds one bound stack at most; a second one keeps its state in the object.
    if (m_State != &m_OwnState || t_ThreadTempStack.block != nullptr)
        return;
    t_ThreadTempStack.MoveFrom(m_OwnState);
    m_State = &t_ThreadTempStack;
}

void StackAllocator::UnbindFromThread()
{
    if (m_State == &m_OwnState)
        return;
    m_OwnState.MoveFrom(*m_State);
    m_State = &m_OwnState;
}

void StackAllocator::ResizeBlock(size_t size)
{
    // The old block is freed before the new one is requested, so nothing in it may still be live.
    GetMemoryManager().Deallocate(m_State->block, kMemManager);
    char* block = static_cast<char*>(GetMemoryManager().Allocate(
        size, 16, kMemManager, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
    m_State->SetBlock(block, block != nullptr ? size : 0);
    SetReservedMemorySize(m_State->GetBlockSize());
}

void* StackAllocator::Allocate(size_t size, size_t align)
{
    void* p = m_State->Allocate(size, align);
    if (p != nullptr)
        return p;
    // Null is returned rather than reported, so that AllocateTemp and ReallocateTemp can apply
    // their caller's options.
    return GetMemoryManager().Allocate(size, align, m_OverflowLabel, kAllocateOptionReturnNullIfOutOfMemory,
                                       __FILE__, __LINE__);
}

void StackAllocator::Deallocate(void* p)
{
    if (p != nullptr && !m_State->Deallocate(p))
        GetMemoryManager().Deallocate(p, m_OverflowLabel);
}

bool StackAllocator::TryDeallocate(void* p)
{
    if (p == nullptr || !m_State->InBlock(p))
        return false;
    Deallocate(p);
    return true;
}

void* StackAllocator::Reallocate(void* p, size_t size, size_t align)
{
    if (p == nullptr)
        return Allocate(size, align);
    ThreadTempStack& stack = *m_State;
    if (!stack.InBlock(p))
    {
        return GetMemoryManager().Reallocate(p, size, align, m_OverflowLabel,
                                             kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
    }
    const size_t oldSize = ThreadTempStack::GetHeader(p)->Size();
    const bool aligned = (reinterpret_cast<size_t>(p) & (align - 1)) == 0;
    const bool isTop = stack.IsTop(p);
    // The top allocation may grow in place, but one below it may only shrink or keep its size, as
    // growth would run into its neighbour.
    if (aligned && (isTop || size <= oldSize))
    {
        // Room is counted from p to the block's end: with 500 bytes there, a top allocation of 64
        // can become 200 in place but not 600.
        const size_t room = size_t(stack.blockEnd - static_cast<char*>(p));
        if (size <= room)
        {
            stack.Resize(p, size);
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
    return p != nullptr && m_State->InBlock(p);
}

size_t StackAllocator::GetPtrSize(const void* p) const
{
    if (!m_State->InBlock(p))
    {
        BaseAllocator* overflow = GetMemoryManager().GetAllocatorContainingPtr(p);
        return overflow != nullptr ? overflow->GetPtrSize(p) : 0;
    }
    return ThreadTempStack::GetHeader(p)->Size();
}

size_t StackAllocator::GetAllocatedMemorySize() const
{
    // Only the owner may publish; another thread gets the figure last published.
    if (!ReadByOwner())
        return m_State->publishedBytes.load(std::memory_order_relaxed);
    m_State->Publish();
    return m_State->publishedBytes.load(std::memory_order_relaxed);
}

size_t StackAllocator::GetPeakAllocatedMemorySize() const
{
    if (ReadByOwner())
        m_State->Publish();
    return m_State->peakBytes.load(std::memory_order_relaxed);
}

size_t StackAllocator::GetBookKeepingMemorySize() const
{
    // Every live allocation costs one header.
    return GetNumberOfAllocations() * kHeaderSize;
}

size_t StackAllocator::GetNumberOfAllocations() const
{
    if (ReadByOwner())
        m_State->Publish();
    return m_State->publishedCount.load(std::memory_order_relaxed);
}

void StackAllocator::FrameMaintenance(bool)
{
    m_State->Publish();
    // A failed ResizeBlock leaves a size of 0, which differs from a nonzero requested size, so the
    // next maintenance on an empty stack tries again.
    if (m_RequestedSize != m_State->GetBlockSize() && m_State->IsEmpty())
        ResizeBlock(m_RequestedSize);
}

void StackAllocator::WalkAllocations(WalkAllocationsCallback callback, void* userData) const
{
    if (!ReadByOwner())
        return; // another thread's stack changes under a walk
    m_State->Walk(
        [&](char* p, size_t size, bool freed)
        {
            // The walk also visits allocations already marked as freed, which are not reported.
            if (!freed)
                callback(p, size, nullptr, userData);
        });
}
