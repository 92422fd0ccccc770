/*
 * Serves blocks from a list of pools that share one TLSF structure, growing when a request does
 * not fit and shrinking when a pool empties. Each block carries an AllocationHeader in front of
 * the user pointer, which gives its size, padding and root without a search. One non-recursive
 * lock guards the pool list, the TLSF state and the single-writer counters. The public methods
 * take it, while AddPool and FindPool expect it to be held already.
 */
#include "Runtime/Allocator/DynamicHeapAllocator.h"

#include <cstring>

#include "Runtime/Allocator/AllocationHeader.h"
#include "Runtime/Allocator/LowLevelAllocator.h"

DynamicHeapAllocator::DynamicHeapAllocator(size_t poolSize, const char* name)
    : BaseAllocator(name), m_Pools(nullptr), m_PoolSize(poolSize), m_PoolCount(0)
{
}

DynamicHeapAllocator::~DynamicHeapAllocator()
{
    while (m_Pools != nullptr)
    {
        // The link lives inside the memory about to be freed, so it is read first. Blocks still
        // allocated go away with their pool.
        Pool* next = m_Pools->next;
        LowLevelAllocator::Free(m_Pools);
        m_Pools = next;
    }
}

bool DynamicHeapAllocator::AddPool(size_t minimumUsable)
{
    size_t bytes = m_PoolSize;
    const size_t overhead = sizeof(Pool) + TLSFPool::kPoolOverhead + TLSFPool::kBlockOverhead;
    // A good-fit search rounds the request up to its size class (at most 1/32 more), so a pool made
    // for one large request needs that much room beyond it.
    const size_t classSlack = minimumUsable / 16 + 4096;
    if (minimumUsable > SIZE_MAX / 2)
        return false;
    // Ordinary requests get the standard pool size. A 1 MiB request that outgrows it adds 65536 +
    // 4096 bytes of slack, plus the overhead.
    if (minimumUsable + overhead + classSlack > bytes)
    {
        bytes = minimumUsable + overhead + classSlack;
    }
    Pool* pool = static_cast<Pool*>(LowLevelAllocator::Malloc(bytes));
    if (pool == nullptr)
        return false;
    pool->size = bytes;
    // The Pool record sits at the start of the memory and TLSF manages what follows, so pool + 1
    // identifies the region in later calls. Nothing is linked or counted until TLSF accepts it.
    if (!m_Tlsf.AddPool(pool + 1, bytes - sizeof(Pool)))
    {
        LowLevelAllocator::Free(pool);
        return false;
    }
    pool->next = m_Pools;
    m_Pools = pool;
    ++m_PoolCount;
    SetReservedMemorySize(GetReservedMemorySize() + bytes);
    AddBookKeeping(ptrdiff_t(sizeof(Pool) + TLSFPool::kPoolOverhead));
    return true;
}

DynamicHeapAllocator::Pool* DynamicHeapAllocator::FindPool(const void* p) const
{
    const char* address = static_cast<const char*>(p);
    for (Pool* pool = m_Pools; pool != nullptr; pool = pool->next)
    {
        const char* start = reinterpret_cast<const char*>(pool + 1);
        // The size includes the Pool record, so the end is measured from pool, not from start.
        if (address >= start && address < reinterpret_cast<const char*>(pool) + pool->size)
            return pool;
    }
    return nullptr;
}

void* DynamicHeapAllocator::Allocate(size_t size, size_t align)
{
    if (size > SIZE_MAX / 2 || align > SIZE_MAX / 4)
        return nullptr;
    const size_t rawSize = AllocationHeader::RawSize(size, align);
    AllocatorLock::AutoLock lock(m_Lock);
    // TLSF is asked for 16-byte alignment only; RawSize and Write are given the real alignment and
    // deal with anything stricter through padding before the header.
    void* raw = m_Tlsf.Allocate(rawSize, 16);
    if (raw == nullptr)
    {
        if (!AddPool(rawSize))
            return nullptr;
        raw = m_Tlsf.Allocate(rawSize, 16);
        if (raw == nullptr)
            return nullptr;
    }
    void* user = AllocationHeader::Write(raw, size, align, nullptr);
    // Deallocate subtracts the same overhead; the two sums must stay equal or the book-keeping
    // figure drifts.
    AddAllocationSingleWriter(size, TLSFPool::kBlockOverhead + AllocationHeader::kSize);
    return user;
}

void* DynamicHeapAllocator::Reallocate(void* p, size_t size, size_t align)
{
    if (p == nullptr)
        return Allocate(size, align);
    const size_t oldSize = AllocationHeader::GetSize(p);
    // Resizing in place is limited to unpadded blocks, because the new raw size and the header
    // written below both assume no padding.
    if (align <= 16 && AllocationHeader::GetPadding(p) == 0 && size <= SIZE_MAX / 2)
    {
        AllocatorLock::AutoLock lock(m_Lock);
        if (m_Tlsf.ResizeInPlace(AllocationHeader::GetRaw(p), AllocationHeader::RawSize(size, 16)) != nullptr)
        {
            AllocationHeader::Header* header = AllocationHeader::Get(p);
            // The low bit marks padding, so 100 bytes are stored as 200 with the bit clear. The
            // root is untouched and stays valid.
            header->sizeAndPadded = size << 1;
            // Removing first keeps the peak honest: growing 100 to 150 with 1000 allocated goes
            // through 900 to 1050, not 1150.
            RemoveAllocationSingleWriter(oldSize, 0);
            AddAllocationSingleWriter(size, 0);
            return p;
        }
    }
    // The lock above has been released by here; Allocate takes it again and would otherwise spin
    // forever. If it fails, p is still valid and unchanged.
    void* q = Allocate(size, align);
    if (q == nullptr)
        return nullptr;
    std::memcpy(q, p, oldSize < size ? oldSize : size);
    // Allocate wrote a null root, so the owner has to be carried over before p is freed.
    AllocationHeader::Get(q)->root = AllocationHeader::Get(p)->root;
    Deallocate(p);
    return q;
}

void DynamicHeapAllocator::Deallocate(void* p)
{
    if (p == nullptr)
        return;
    // Size and raw address come from the header, which must be read before TLSF takes the block
    // back.
    const size_t size = AllocationHeader::GetSize(p);
    void* raw = AllocationHeader::GetRaw(p);
    AllocatorLock::AutoLock lock(m_Lock);
    m_Tlsf.Free(raw);
    RemoveAllocationSingleWriter(size, TLSFPool::kBlockOverhead + AllocationHeader::kSize);
    // Keep one pool for reuse; release any other that has emptied.
    Pool* pool = FindPool(raw);
    if (pool == nullptr || m_PoolCount <= 1 || !m_Tlsf.IsPoolEmpty(pool + 1))
        return;
    // TLSF has to give up the region before its memory returns to the C heap.
    m_Tlsf.RemovePool(pool + 1);
    Pool** link = &m_Pools;
    // No null test is needed: FindPool found this pool in the same list under the same lock.
    while (*link != pool)
        link = &(*link)->next;
    *link = pool->next;
    --m_PoolCount;
    SetReservedMemorySize(GetReservedMemorySize() - pool->size);
    AddBookKeeping(-ptrdiff_t(sizeof(Pool) + TLSFPool::kPoolOverhead));
    LowLevelAllocator::Free(pool);
}

bool DynamicHeapAllocator::Contains(const void* p) const
{
    AllocatorLock::AutoLock lock(m_Lock);
    // True for any address in a pool's managed region, not just for the start of a live block.
    return FindPool(p) != nullptr;
}

size_t DynamicHeapAllocator::GetPtrSize(const void* p) const
{
    // Gives the size the caller asked for, not the rounded size of the TLSF block.
    return AllocationHeader::GetSize(p);
}

AllocationRootReference** DynamicHeapAllocator::GetProfilerHeader(const void* p) const
{
    // The header is read with no ownership test, so p must be a block of this allocator;
    // FindHeader checks Contains first.
    return &AllocationHeader::Get(p)->root;
}

size_t DynamicHeapAllocator::GetFreeBlockCount() const
{
    AllocatorLock::AutoLock lock(m_Lock);
    return m_Tlsf.GetFreeBlockCount();
}

size_t DynamicHeapAllocator::GetPoolCount() const
{
    AllocatorLock::AutoLock lock(m_Lock);
    return m_PoolCount;
}

void DynamicHeapAllocator::WalkAllocations(WalkAllocationsCallback callback, void* userData) const
{
    struct Context
    {
        WalkAllocationsCallback callback;
        void* userData;
    } context = {callback, userData};
    // Held during the callbacks, so a callback must not allocate from or free to this heap.
    AllocatorLock::AutoLock lock(m_Lock);
    for (Pool* pool = m_Pools; pool != nullptr; pool = pool->next)
    {
        m_Tlsf.WalkPool(
            pool + 1,
            [](const void* raw, size_t, bool used, void* data)
            {
                if (!used)
                    return;
                // A padded block starts with 0xAA fill (a size word never looks like that); the
                // padding length is then found in the last word of the padding.
                const Context* c = static_cast<const Context*>(data);
                const char* at = static_cast<const char*>(raw);
                size_t word;
                std::memcpy(&word, at, sizeof(word));
                // Dividing all ones by 0xFF gives a 1 in each byte, and multiplying repeats the
                // fill byte across the word.
                if (word == ~size_t(0) / 0xFF * AllocationHeader::kPaddingFill)
                {
                    for (size_t offset = 16;; offset += 16)
                    {
                        size_t padding;
                        std::memcpy(&padding, at + offset - sizeof(size_t), sizeof(size_t));
                        // With 48 bytes of padding, the checks at 16 and 32 fail and the word
                        // ending at 48 holds 48, so the header starts there.
                        if (padding == offset)
                        {
                            at += offset;
                            break;
                        }
                    }
                }
                const void* user = at + AllocationHeader::kSize;
                c->callback(user, AllocationHeader::GetSize(user), AllocationHeader::Get(user)->root,
                            c->userData);
            },
            &context);
    }
}
