/*
 * Serves blocks from memory handed over by the caller, filing free ones in lists indexed by size
 * class. Allocate picks a block through FindSuitable, unlinks it with Remove and returns the
 * excess through SplitTail, while Free joins a block to its free neighbours with Merge before
 * Insert files it. Mapping derives the list from the block's current size, so a block must be
 * removed before its size changes and inserted only afterwards. The previous-free bit mirrors the
 * state of the physical predecessor, which lets Merge look backwards without a search.
 */
#include "Runtime/Allocator/TLSFPool.h"

#include <cstring>

// Block layout: [sizeAndFlags][previousPhysical][payload ...]. Free blocks keep their free-list
// links at the start of the payload. The size is the payload size, a multiple of 16, so the low
// bits carry the flags.
struct TLSFPool::Block
{
    size_t sizeAndFlags;
    // Merge follows this only when kPreviousFreeBit is set. Code that creates or enlarges a block
    // must refresh it in the block that follows.
    Block* previousPhysical;
    // Valid only while the block is free.
    Block* nextFree;
    Block* previousFree;

    static constexpr size_t kFreeBit = 1;
    static constexpr size_t kPreviousFreeBit = 2;

    size_t Size() const { return sizeAndFlags & ~size_t(15); }
    // The size must be a multiple of 16, or its low bits would be taken for flags; the flags
    // already set are kept.
    void SetSize(size_t size) { sizeAndFlags = size | (sizeAndFlags & 15); }
    bool IsFree() const { return (sizeAndFlags & kFreeBit) != 0; }
    bool IsPreviousFree() const { return (sizeAndFlags & kPreviousFreeBit) != 0; }
    void SetFree(bool free) { sizeAndFlags = free ? (sizeAndFlags | kFreeBit) : (sizeAndFlags & ~kFreeBit); }
    void SetPreviousFree(bool free)
    {
        sizeAndFlags = free ? (sizeAndFlags | kPreviousFreeBit) : (sizeAndFlags & ~kPreviousFreeBit);
    }
    char* Payload() { return reinterpret_cast<char*>(this) + kBlockOverhead; }
    Block* Next() { return reinterpret_cast<Block*>(Payload() + Size()); }
    static Block* FromPayload(const void* p)
    {
        return reinterpret_cast<Block*>(const_cast<char*>(static_cast<const char*>(p)) - kBlockOverhead);
    }
};

TLSFPool::TLSFPool() : m_FirstLevelBitmap(0), m_FreeBlocks(0)
{
    std::memset(m_SecondLevelBitmap, 0, sizeof(m_SecondLevelBitmap));
    std::memset(m_FreeLists, 0, sizeof(m_FreeLists));
}

void TLSFPool::Mapping(size_t size, unsigned& fl, unsigned& sl)
{
    if (size < kSmallBlockSize)
    {
        fl = 0;
        sl = unsigned(size >> kAlignShift);
        return;
    }
    const unsigned top = 63u - unsigned(__builtin_clzll(size));
    // The five bits below the leading one choose sl, and the XOR strips that leading one. For
    // 1000, top is 9 and 1000 >> 4 is 62, giving sl 30 and fl 1.
    sl = unsigned(size >> (top - kSecondLevelLog2)) ^ kSecondLevelCount;
    fl = top - (kFirstLevelShift - 1);
}

void TLSFPool::Insert(Block* block)
{
    unsigned fl, sl;
    Mapping(block->Size(), fl, sl);
    Block* head = m_FreeLists[fl][sl];
    block->nextFree = head;
    block->previousFree = nullptr;
    if (head != nullptr)
        head->previousFree = block;
    m_FreeLists[fl][sl] = block;
    m_FirstLevelBitmap |= uint64_t(1) << fl;
    m_SecondLevelBitmap[fl] |= 1u << sl;
    block->SetFree(true);
    // This writes into the following header, so the block's size and that header must be valid
    // before Insert is called.
    block->Next()->SetPreviousFree(true);
    ++m_FreeBlocks;
}

void TLSFPool::Remove(Block* block)
{
    unsigned fl, sl;
    Mapping(block->Size(), fl, sl);
    // No previousFree means the block heads its list; only then can the class become empty and its
    // bitmap bits need clearing.
    if (block->previousFree != nullptr)
        block->previousFree->nextFree = block->nextFree;
    else
    {
        m_FreeLists[fl][sl] = block->nextFree;
        if (block->nextFree == nullptr)
        {
            m_SecondLevelBitmap[fl] &= ~(1u << sl);
            if (m_SecondLevelBitmap[fl] == 0)
                m_FirstLevelBitmap &= ~(uint64_t(1) << fl);
        }
    }
    if (block->nextFree != nullptr)
        block->nextFree->previousFree = block->previousFree;
    block->SetFree(false);
    block->Next()->SetPreviousFree(false);
    --m_FreeBlocks;
}

TLSFPool::Block* TLSFPool::FindSuitable(size_t size)
{
    // Round up to the next class boundary so that any block of the found class is large enough.
    if (size >= kSmallBlockSize)
    {
        // For 1040, round is 31 and the search starts at 1071, the class covering 1056 to 1087.
        // The class of 1040 itself begins at 1024 and could yield a block that is too small.
        const unsigned top = 63u - unsigned(__builtin_clzll(size));
        const size_t round = (size_t(1) << (top - kSecondLevelLog2)) - 1;
        if (size > SIZE_MAX - round)
            return nullptr;
        size += round;
    }
    unsigned fl, sl;
    Mapping(size, fl, sl);
    if (fl >= kFirstLevelCount)
        return nullptr;
    uint32_t slMap = m_SecondLevelBitmap[fl] & (~0u << sl);
    if (slMap == 0)
    {
        // This first level has nothing large enough, so take the lowest non-empty one above it,
        // where every class fits. Its second-level map cannot be zero, because Remove clears the
        // first-level bit along with the last class.
        const uint64_t flMap = fl + 1 < 64 ? m_FirstLevelBitmap & (~uint64_t(0) << (fl + 1)) : 0;
        if (flMap == 0)
            return nullptr;
        fl = unsigned(__builtin_ctzll(flMap));
        slMap = m_SecondLevelBitmap[fl];
    }
    sl = unsigned(__builtin_ctz(slMap));
    return m_FreeLists[fl][sl];
}

void TLSFPool::SplitTail(Block* block, size_t size)
{
    // Keep size bytes in block; the rest becomes a free block when it can hold one.
    if (block->Size() < size + kBlockOverhead + kMinBlockSize)
        return;
    Block* rest = reinterpret_cast<Block*>(block->Payload() + size);
    // Computed before block shrinks, since it needs the old size. The flags start clear because
    // block, the predecessor, is in use.
    rest->sizeAndFlags = block->Size() - size - kBlockOverhead;
    rest->previousPhysical = block;
    block->SetSize(size);
    rest->Next()->previousPhysical = rest;
    rest->Next()->SetPreviousFree(false);
    Insert(Merge(rest));
}

TLSFPool::Block* TLSFPool::Merge(Block* block)
{
    // block is not in a free list here; absorb free neighbours on both sides.
    if (block->IsPreviousFree())
    {
        Block* previous = block->previousPhysical;
        Remove(previous);
        // The absorbed header becomes payload too: 64 and 32 bytes merge into 64 + 16 + 32 = 112.
        previous->SetSize(previous->Size() + kBlockOverhead + block->Size());
        block = previous;
        block->Next()->previousPhysical = block;
    }
    Block* next = block->Next();
    // The sentinel is never marked free, so merging stops at the pool's end.
    if (next->IsFree())
    {
        Remove(next);
        block->SetSize(block->Size() + kBlockOverhead + next->Size());
        block->Next()->previousPhysical = block;
    }
    return block;
}

bool TLSFPool::AddPool(void* memory, size_t bytes)
{
    char* start = static_cast<char*>(memory);
    char* aligned = reinterpret_cast<char*>((reinterpret_cast<size_t>(start) + 15) & ~size_t(15));
    if (bytes < size_t(aligned - start) + kPoolOverhead + kMinBlockSize)
        return false;
    const size_t usable = (bytes - size_t(aligned - start) - kPoolOverhead) & ~size_t(15);
    Block* block = reinterpret_cast<Block*>(aligned);
    block->sizeAndFlags = usable;
    block->previousPhysical = nullptr;
    Block* sentinel = block->Next();
    // Written before Insert, which sets the previous-free bit in this header.
    sentinel->sizeAndFlags = 0;
    sentinel->previousPhysical = block;
    Insert(block);
    return true;
}

void TLSFPool::RemovePool(void* memory)
{
    Block* block = reinterpret_cast<Block*>((reinterpret_cast<size_t>(memory) + 15) & ~size_t(15));
    Remove(block);
}

bool TLSFPool::IsPoolEmpty(void* memory) const
{
    Block* block = reinterpret_cast<Block*>((reinterpret_cast<size_t>(memory) + 15) & ~size_t(15));
    // Free neighbours are always merged, so an unused pool is one free block followed directly by
    // the zero-size sentinel.
    return block->IsFree() && block->Next()->Size() == 0;
}

void* TLSFPool::Allocate(size_t size, size_t align)
{
    if (size > SIZE_MAX / 2)
        return nullptr;
    size = size < kMinBlockSize ? kMinBlockSize : AlignUp(size);
    if (align <= 16)
    {
        Block* block = FindSuitable(size);
        if (block == nullptr)
            return nullptr;
        Remove(block);
        SplitTail(block, size);
        return block->Payload();
    }
    // Room for the aligned payload plus a leading gap that can stand as a free block of its own.
    const size_t gapMinimum = kBlockOverhead + kMinBlockSize;
    if (size > SIZE_MAX / 2 - align - gapMinimum)
        return nullptr;
    Block* block = FindSuitable(size + align + gapMinimum);
    if (block == nullptr)
        return nullptr;
    Remove(block);
    const size_t payload = reinterpret_cast<size_t>(block->Payload());
    size_t aligned = (payload + align - 1) & ~(align - 1);
    // A gap below 32 bytes cannot hold a header and a minimal payload. With align 64 and payload
    // 0x1030, 0x1040 leaves 16 bytes, so 0x1080 is used and the 80-byte gap becomes a block of 64.
    while (aligned != payload && aligned - payload < gapMinimum)
        aligned += align;
    if (aligned != payload)
    {
        // Split off the leading gap as a free block and continue with the aligned one.
        const size_t gap = aligned - payload;
        Block* alignedBlock = reinterpret_cast<Block*>(aligned - kBlockOverhead);
        alignedBlock->sizeAndFlags = block->Size() - gap;
        alignedBlock->previousPhysical = block;
        alignedBlock->Next()->previousPhysical = alignedBlock;
        block->SetSize(gap - kBlockOverhead);
        Insert(block); // its predecessor is used: blocks taken from a free list never border a free one
        alignedBlock->SetPreviousFree(true);
        block = alignedBlock;
    }
    SplitTail(block, size);
    return block->Payload();
}

void TLSFPool::Free(void* p)
{
    if (p == nullptr)
        return;
    Block* block = Block::FromPayload(p);
    Insert(Merge(block));
}

void* TLSFPool::ResizeInPlace(void* p, size_t size)
{
    Block* block = Block::FromPayload(p);
    if (size > SIZE_MAX / 2)
        return nullptr;
    size = size < kMinBlockSize ? kMinBlockSize : AlignUp(size);
    if (size <= block->Size())
    {
        SplitTail(block, size);
        return p;
    }
    Block* next = block->Next();
    // Only the following neighbour can help, as growing backwards would move p. A 64-byte block
    // next to a free 128-byte one reaches 208; a request for 112 then leaves an 80-byte free
    // block.
    if (!next->IsFree() || block->Size() + kBlockOverhead + next->Size() < size)
        return nullptr;
    Remove(next);
    block->SetSize(block->Size() + kBlockOverhead + next->Size());
    block->Next()->previousPhysical = block;
    block->Next()->SetPreviousFree(false);
    SplitTail(block, size);
    return p;
}

size_t TLSFPool::GetBlockSize(const void* p) const
{
    // This is the rounded payload size, which can exceed the size requested.
    return Block::FromPayload(p)->Size();
}

void TLSFPool::WalkPool(void* memory, WalkCallback callback, void* userData) const
{
    Block* block = reinterpret_cast<Block*>((reinterpret_cast<size_t>(memory) + 15) & ~size_t(15));
    while (block->Size() != 0)
    {
        callback(block->Payload(), block->Size(), !block->IsFree(), userData);
        // The header is read again after the callback, so the callback must not free or resize
        // blocks in this pool.
        block = block->Next();
    }
}
