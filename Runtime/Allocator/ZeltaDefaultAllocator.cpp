/*
 * Puts a header in front of each C heap block and keeps the block's user address in a bitmap, so
 * ownership can be checked without touching the memory behind a pointer. Allocation writes the
 * header first, then enters the address and updates the counters under one lock; freeing reverses
 * this and returns the memory last. The heap calls themselves run outside the lock. Size, padding
 * and the profiler root live in the header, so the lookups read them straight from the pointer.
 */
#include "Runtime/Allocator/ZeltaDefaultAllocator.h"

#include <cstring>

#include "Runtime/Allocator/AllocationHeader.h"
#include "Runtime/Allocator/LowLevelAllocator.h"

ZeltaDefaultAllocator::ZeltaDefaultAllocator(const char* name) : BaseAllocator(name) {}

ZeltaDefaultAllocator::~ZeltaDefaultAllocator() = default;

// Both run under the lock, so the counters have a single writer.
void ZeltaDefaultAllocator::RegisterBlock(void*, size_t size, size_t padding)
{
    // Padding counts as overhead, not as requested bytes: with 32 bytes of padding the overhead is
    // 31 + 32 = 63.
    AddAllocationSingleWriter(size, kOverheadPerAllocation + padding);
    const size_t reserved = m_ReservedBytes.load(std::memory_order_relaxed);
    SetReservedMemorySize(reserved + AllocationHeader::RawSize(size, 16) + padding);
}

void ZeltaDefaultAllocator::UnregisterBlock(void* user, size_t size, size_t padding)
{
    m_Blocks.Remove(user);
    ForgetBlock(size, padding);
}

// Kept apart from UnregisterBlock for TryDeallocateWithSize, which has already removed the
// address. Size and padding must equal the registered values, or the totals drift.
void ZeltaDefaultAllocator::ForgetBlock(size_t size, size_t padding)
{
    RemoveAllocationSingleWriter(size, kOverheadPerAllocation + padding);
    const size_t reserved = m_ReservedBytes.load(std::memory_order_relaxed);
    SetReservedMemorySize(reserved - AllocationHeader::RawSize(size, 16) - padding);
}

void* ZeltaDefaultAllocator::Allocate(size_t size, size_t align)
{
    void* raw = LowLevelAllocator::Malloc(AllocationHeader::RawSize(size, align));
    if (raw == nullptr)
        return nullptr;
    // The header has to be complete before the address enters the bitmap, because WalkAllocations
    // reads the header of every entry it finds.
    void* user = AllocationHeader::Write(raw, size, align, nullptr);
    AllocatorLock::AutoLock lock(m_Lock);
    if (!m_Blocks.Insert(user))
    {
        LowLevelAllocator::Free(raw);
        return nullptr;
    }
    RegisterBlock(user, size, AllocationHeader::GetPadding(user));
    return user;
}

void* ZeltaDefaultAllocator::Reallocate(void* p, size_t size, size_t align)
{
    if (p == nullptr)
        return Allocate(size, align);
    const size_t oldSize = AllocationHeader::GetSize(p);
    const size_t oldPadding = AllocationHeader::GetPadding(p);
    // Read up front because the old header is gone once the block is freed or moved; both paths
    // below carry the root over to the new header.
    AllocationRootReference* const root = AllocationHeader::Get(p)->root;
    if (oldPadding != 0 || align > AllocationHeader::kSize)
    {
        // The padding would move with realloc; place the block anew instead.
        void* q = Allocate(size, align);
        if (q == nullptr)
            return nullptr;
        // Copies the smaller of the two sizes: shrinking from 100 to 40 bytes copies 40, growing
        // from 40 to 100 also copies 40.
        std::memcpy(q, p, oldSize < size ? oldSize : size);
        AllocationHeader::Get(q)->root = root;
        Deallocate(p);
        return q;
    }
    // The block leaves the bitmap while the C heap moves it, so no other thread sees a stale entry.
    {
        AllocatorLock::AutoLock lock(m_Lock);
        // Padding is 0 here, since padded blocks took the branch above. Until the block is
        // registered again, Contains denies it and the counters leave it out.
        UnregisterBlock(p, oldSize, 0);
    }
    void* raw = LowLevelAllocator::Realloc(AllocationHeader::GetRaw(p), AllocationHeader::RawSize(size, 16));
    void* user;
    size_t userSize;
    if (raw == nullptr)
    {
        // The old block is untouched: put it back and report the failure.
        user = p;
        userSize = oldSize;
    }
    else
    {
        user = AllocationHeader::Write(raw, size, 16, root);
        userSize = size;
    }
    AllocatorLock::AutoLock lock(m_Lock);
    if (!m_Blocks.Insert(user))
    {
        LowLevelAllocator::Free(AllocationHeader::GetRaw(user));
        return nullptr;
    }
    RegisterBlock(user, userSize, 0);
    // A failed realloc still returns null although the old block is registered again, so the
    // caller keeps ownership of p.
    return raw == nullptr ? nullptr : user;
}

void ZeltaDefaultAllocator::Deallocate(void* p)
{
    if (p == nullptr)
        return;
    const size_t size = AllocationHeader::GetSize(p);
    const size_t padding = AllocationHeader::GetPadding(p);
    {
        AllocatorLock::AutoLock lock(m_Lock);
        // Unregistering must come before the free: the heap may hand the same address to another
        // thread at once, and its new entry would collide with the old one.
        UnregisterBlock(p, size, padding);
    }
    LowLevelAllocator::Free(reinterpret_cast<char*>(p) - AllocationHeader::kSize - padding);
}

bool ZeltaDefaultAllocator::TryDeallocate(void* p)
{
    size_t size;
    return TryDeallocateWithSize(p, size);
}

bool ZeltaDefaultAllocator::TryDeallocateWithSize(void* p, size_t& requestedSize)
{
    if (p == nullptr)
        return false;
    size_t size;
    size_t padding;
    {
        // One walk of the bitmap both answers ownership and unregisters the block.
        AllocatorLock::AutoLock lock(m_Lock);
        // The pointer may belong to another allocator, so its header is read only after the bitmap
        // has confirmed it. On failure requestedSize is left unwritten.
        if (!m_Blocks.Remove(p))
            return false;
        size = AllocationHeader::GetSize(p);
        padding = AllocationHeader::GetPadding(p);
        ForgetBlock(size, padding);
    }
    LowLevelAllocator::Free(reinterpret_cast<char*>(p) - AllocationHeader::kSize - padding);
    requestedSize = size;
    return true;
}

bool ZeltaDefaultAllocator::Contains(const void* p) const
{
    AllocatorLock::AutoLock lock(m_Lock);
    return m_Blocks.Contains(p);
}

size_t ZeltaDefaultAllocator::GetPtrSize(const void* p) const
{
    return AllocationHeader::GetSize(p);
}

AllocationRootReference** ZeltaDefaultAllocator::GetProfilerHeader(const void* p) const
{
    // The result points into the block's own header, so it is valid only until the block is freed
    // or moved.
    return &AllocationHeader::Get(p)->root;
}

bool ZeltaDefaultAllocator::ValidateIntegrity(const void* p) const
{
    // The lock is released again when Contains returns, so the caller must keep the block alive
    // during the check.
    if (!Contains(p))
        return false;
    const size_t padding = AllocationHeader::GetPadding(p);
    const unsigned char* raw = static_cast<const unsigned char*>(AllocationHeader::GetRaw(p));
    // The last sizeof(size_t) bytes of the padding are not compared with the fill: with 8-byte
    // size_t, padding of 32 checks bytes 0 to 23. The test for zero keeps the unsigned subtraction
    // from wrapping on unpadded blocks.
    for (size_t i = 0; padding != 0 && i < padding - sizeof(size_t); ++i)
    {
        if (raw[i] != AllocationHeader::kPaddingFill)
            return false;
    }
    return true;
}

void ZeltaDefaultAllocator::WalkAllocations(WalkAllocationsCallback callback, void* userData) const
{
    struct Context
    {
        WalkAllocationsCallback callback;
        void* userData;
    } context = {callback, userData};
    // Held for the whole walk, so headers stay valid while the callback reads them; a slow
    // callback stalls every thread that allocates or frees here.
    AllocatorLock::AutoLock lock(m_Lock);
    m_Blocks.Walk(
        [](const void* p, void* data)
        {
            Context* c = static_cast<Context*>(data);
            c->callback(p, AllocationHeader::GetSize(p), AllocationHeader::Get(p)->root, c->userData);
        },
        &context);
}

size_t ZeltaDefaultAllocator::GetBookKeepingMemorySize() const
{
    AllocatorLock::AutoLock lock(m_Lock);
    return BaseAllocator::GetBookKeepingMemorySize() + m_Blocks.GetBookKeepingBytes();
}
