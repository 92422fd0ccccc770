/*
 * Supplies the default ownership-tested frees and the counters that derived allocators update.
 * Those classes report through the add and remove methods, and the getters return the totals to
 * any thread. Each counter is atomic on its own, so figures read one after another may belong to
 * different moments.
 */
#include "Runtime/Allocator/BaseAllocator.h"

BaseAllocator::BaseAllocator(const char* name) : m_Name(name) {}

BaseAllocator::~BaseAllocator() = default;

bool BaseAllocator::TryDeallocate(void* p)
{
    if (!Contains(p))
        return false;
    Deallocate(p);
    return true;
}

bool BaseAllocator::TryDeallocateWithSize(void* p, size_t& requestedSize)
{
    if (!Contains(p))
        return false;
    // The size has to be read while the block is still allocated, so this comes before Deallocate.
    requestedSize = GetRequestedPtrSize(p);
    Deallocate(p);
    return true;
}

size_t BaseAllocator::GetAllocatedMemorySize() const
{
    return m_AllocatedBytes.load(std::memory_order_relaxed);
}

size_t BaseAllocator::GetReservedMemorySize() const
{
    return m_ReservedBytes.load(std::memory_order_relaxed);
}

size_t BaseAllocator::GetPeakAllocatedMemorySize() const
{
    return m_PeakAllocatedBytes.load(std::memory_order_relaxed);
}

size_t BaseAllocator::GetBookKeepingMemorySize() const
{
    return m_BookKeepingBytes.load(std::memory_order_relaxed);
}

size_t BaseAllocator::GetNumberOfAllocations() const
{
    return m_NumAllocations.load(std::memory_order_relaxed);
}

void BaseAllocator::AddAllocationShared(size_t size, size_t overhead)
{
    constexpr auto kRelaxed = std::memory_order_relaxed;
    m_NumAllocations.fetch_add(1, kRelaxed);
    const size_t allocated = m_AllocatedBytes.fetch_add(size, kRelaxed) + size;
    size_t peak = m_PeakAllocatedBytes.load(kRelaxed);
    // A failed exchange reloads peak: with allocated 300 and peak 200, another thread storing 350
    // ends the loop and the higher value stays.
    while (allocated > peak && !m_PeakAllocatedBytes.compare_exchange_weak(peak, allocated, kRelaxed))
    {
    }
    m_BookKeepingBytes.fetch_add(overhead, kRelaxed);
}

void BaseAllocator::RemoveAllocationShared(size_t size, size_t overhead)
{
    constexpr auto kRelaxed = std::memory_order_relaxed;
    m_NumAllocations.fetch_sub(1, kRelaxed);
    m_AllocatedBytes.fetch_sub(size, kRelaxed);
    m_BookKeepingBytes.fetch_sub(overhead, kRelaxed);
}

void BaseAllocator::AddBookKeeping(ptrdiff_t bytes)
{
    // A negative amount wraps in the cast and the unsigned addition wraps back, so adding -48
    // lowers the counter by 48.
    m_BookKeepingBytes.fetch_add(size_t(bytes), std::memory_order_relaxed);
}
