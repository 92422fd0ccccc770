#include "Runtime/Allocator/ThreadsafeLinearAllocator.h"

#include <cstring>

#include "Runtime/Allocator/LowLevelAllocator.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Logging/LogAssert.h"

ThreadsafeLinearAllocator::ThreadsafeLinearAllocator(size_t blockSize, int maxBlocks, const char* name)
    : BaseAllocator(name), m_BlockSize(blockSize < (size_t(1) << 30) ? blockSize : (size_t(1) << 30)),
      m_MaxBlocks(maxBlocks < 1 ? 1 : (maxBlocks > kMaxBlockLimit ? kMaxBlockLimit : maxBlocks))
{
    for (Block& block : m_Blocks)
    {
        block.base = nullptr;
        block.state.store(0, std::memory_order_relaxed);
    }
    // The first block is there from the start; the current block is none only once every block
    // is busy and no new one may be made.
    SwitchBlock(-1);
}

ThreadsafeLinearAllocator::~ThreadsafeLinearAllocator()
{
    const int count = m_NumBlocks.load(std::memory_order_acquire);
    for (int i = 0; i < count; ++i)
        LowLevelAllocator::Free(m_Blocks[i].base);
}

void* ThreadsafeLinearAllocator::WriteHeader(char* raw, size_t size, size_t align, uint32_t blockInfo)
{
    char* user = AlignPtr(raw + kHeaderSize, align);
    Header* header = GetHeader(user);
    const unsigned frame = m_Frame.load(std::memory_order_relaxed);
    header->size = size;
    header->info = blockInfo | uint32_t(size_t(user - raw) << 9);
    header->marker = (uint32_t(frame) << 28) | kLiveMarker;
    m_FrameAllocations[frame].fetch_add(1, std::memory_order_relaxed);
    return user;
}

void* ThreadsafeLinearAllocator::Allocate(size_t size, size_t align)
{
    if (align < 16)
        align = 16;
    // The offset lives in 23 bits of the header.
    if (align > (size_t(1) << 22) || size > SIZE_MAX - align - kHeaderSize)
        return nullptr;
    const size_t needed = size + align + kHeaderSize - 1;
    if (needed < m_BlockSize)
    {
        for (;;)
        {
            const int current = m_CurrentBlock.load(std::memory_order_acquire);
            if (current < 0)
                break;
            Block& block = m_Blocks[current];
            // A block already known to be full is not bumped further, which keeps the byte half of
            // the word far from carrying into the count.
            if ((block.state.load(std::memory_order_relaxed) & 0xFFFFFFFFu) < m_BlockSize)
            {
                const uint64_t old = block.state.fetch_add(kOneLive | needed, std::memory_order_acq_rel);
                const size_t used = size_t(old & 0xFFFFFFFFu);
                if (used + needed <= m_BlockSize)
                    return WriteHeader(block.base + used, size, align, uint32_t(current));
                // The bytes stay reserved: the block counts as full until it is restarted.
                block.state.fetch_sub(kOneLive, std::memory_order_acq_rel);
            }
            SwitchBlock(current);
        }
    }
    m_OverflowCount.fetch_add(1, std::memory_order_relaxed);
    char* raw = static_cast<char*>(GetMemoryManager().Allocate(
        needed, 16, kMemTempOverflow, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
    if (raw == nullptr)
        return nullptr;
    return WriteHeader(raw, size, align, kOverflowFlag);
}

bool ThreadsafeLinearAllocator::TryRestartBlock(int index)
{
    Block& block = m_Blocks[index];
    uint64_t state = block.state.load(std::memory_order_acquire);
    // Only a block without live allocations restarts, and only if nobody reserved in it meanwhile.
    return (state >> 32) == 0 && block.state.compare_exchange_strong(state, 0, std::memory_order_acq_rel);
}

void ThreadsafeLinearAllocator::SwitchBlock(int observed)
{
    AllocatorLock::AutoLock lock(m_Lock);
    if (m_CurrentBlock.load(std::memory_order_acquire) != observed)
        return;
    const int count = m_NumBlocks.load(std::memory_order_relaxed);
    for (int i = 0; i < count; ++i)
    {
        if (i != observed && TryRestartBlock(i))
        {
            m_CurrentBlock.store(i, std::memory_order_release);
            return;
        }
    }
    if (count < m_MaxBlocks)
    {
        char* base = static_cast<char*>(LowLevelAllocator::Malloc(m_BlockSize));
        if (base != nullptr)
        {
            m_Blocks[count].base = base;
            m_Blocks[count].state.store(0, std::memory_order_relaxed);
            m_NumBlocks.store(count + 1, std::memory_order_release);
            SetReservedMemorySize(size_t(count + 1) * m_BlockSize);
            m_CurrentBlock.store(count, std::memory_order_release);
            return;
        }
    }
    // A full current block that has emptied can start again: without this a single-block
    // allocator whose block filled up would overflow forever, since no free brings it back.
    if (observed >= 0 && TryRestartBlock(observed))
        return;
    m_CurrentBlock.store(-1, std::memory_order_release);
}

void ThreadsafeLinearAllocator::Deallocate(void* p)
{
    if (p == nullptr)
        return;
    Header* header = GetHeader(p);
    if ((header->marker & kMarkerMask) != kLiveMarker)
    {
        ErrorString("Invalid memory pointer was detected in ThreadsafeLinearAllocator::Deallocate!");
        return;
    }
    const unsigned frame = header->marker >> 28;
    header->marker = (uint32_t(frame) << 28) | kFreedMarker;
    m_FrameAllocations[frame & 3].fetch_sub(1, std::memory_order_relaxed);
    const uint32_t info = header->info;
    char* raw = static_cast<char*>(p) - (info >> 9);
    if ((info & kOverflowFlag) != 0)
    {
        GetMemoryManager().Deallocate(raw, kMemTempOverflow);
        return;
    }
    const int index = int(info & 0xFF);
    const uint64_t state = m_Blocks[index].state.fetch_sub(kOneLive, std::memory_order_acq_rel) - kOneLive;
    if ((state >> 32) == 0 && m_CurrentBlock.load(std::memory_order_acquire) < 0)
    {
        AllocatorLock::AutoLock lock(m_Lock);
        if (m_CurrentBlock.load(std::memory_order_acquire) < 0 && TryRestartBlock(index))
            m_CurrentBlock.store(index, std::memory_order_release);
    }
}

void* ThreadsafeLinearAllocator::Reallocate(void* p, size_t size, size_t align)
{
    if (p == nullptr)
        return Allocate(size, align);
    Header* header = GetHeader(p);
    if (header->size >= size && (reinterpret_cast<size_t>(p) & (align - 1)) == 0)
    {
        header->size = size;
        return p;
    }
    void* q = Allocate(size, align);
    if (q == nullptr)
        return nullptr;
    std::memcpy(q, p, header->size < size ? size_t(header->size) : size);
    Deallocate(p);
    return q;
}

bool ThreadsafeLinearAllocator::Contains(const void* p) const
{
    const char* address = static_cast<const char*>(p);
    const int count = m_NumBlocks.load(std::memory_order_acquire);
    for (int i = 0; i < count; ++i)
    {
        if (address >= m_Blocks[i].base && address < m_Blocks[i].base + m_BlockSize)
            return true;
    }
    return false;
}

size_t ThreadsafeLinearAllocator::GetPtrSize(const void* p) const
{
    return size_t(GetHeader(p)->size);
}

size_t ThreadsafeLinearAllocator::GetAllocatedMemorySize() const
{
    // Per-allocation byte counters would cost the fast path two more shared atomics; the bytes in
    // use are the reserved bytes of the blocks that hold live allocations.
    size_t total = 0;
    const int count = m_NumBlocks.load(std::memory_order_acquire);
    for (int i = 0; i < count; ++i)
    {
        const uint64_t state = m_Blocks[i].state.load(std::memory_order_relaxed);
        if ((state >> 32) != 0)
        {
            const size_t used = size_t(state & 0xFFFFFFFFu);
            total += used < m_BlockSize ? used : m_BlockSize;
        }
    }
    return total;
}

size_t ThreadsafeLinearAllocator::GetNumberOfAllocations() const
{
    int64_t total = 0;
    for (const std::atomic<int64_t>& count : m_FrameAllocations)
        total += count.load(std::memory_order_relaxed);
    return total > 0 ? size_t(total) : 0;
}

size_t ThreadsafeLinearAllocator::GetUsedBlockCount() const
{
    size_t used = 0;
    const int count = m_NumBlocks.load(std::memory_order_acquire);
    for (int i = 0; i < count; ++i)
        used += (m_Blocks[i].state.load(std::memory_order_relaxed) >> 32) != 0 ? 1 : 0;
    return used;
}

void ThreadsafeLinearAllocator::FrameMaintenance(bool cleanup)
{
    const unsigned frame = (m_Frame.load(std::memory_order_relaxed) + 1) & 3;
    m_Frame.store(frame, std::memory_order_relaxed);
    // The counter is read, not reset: it is the number of live allocations stamped with this frame
    // number, and zeroing it would let their later frees drive it negative and hide the next leak.
    if (m_FrameAllocations[frame].load(std::memory_order_relaxed) != 0)
        WarningString("Internal: JobTempAlloc has allocations that are more than 4 frames old - this is not "
                      "allowed and likely a leak");
    if (cleanup && GetUsedBlockCount() != 0)
        WarningString(
            "Internal: There are remaining Allocations on the JobTempAlloc. This is a leak, and will "
            "impact performance");
}
