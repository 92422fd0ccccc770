#pragma once
// A two-level segregated-fit allocator over memory handed to it in pools: constant-time allocation
// and release with immediate coalescing. The first level splits sizes by powers of two, the second
// splits each power of two into 32 linear classes; two bitmaps find the smallest non-empty class
// with bit scans. Every block carries a 16-byte header (size with flags, previous physical block),
// and user pointers are 16-byte aligned. Not thread-safe: the owner serialises access.
#include <cstddef>
#include <cstdint>

class TLSFPool
{
public:
    // Bytes a pool needs beyond its usable space (first block header and the end sentinel).
    static constexpr size_t kPoolOverhead = 32;
    static constexpr size_t kBlockOverhead = 16;

    TLSFPool();
    TLSFPool(const TLSFPool&) = delete;
    TLSFPool& operator=(const TLSFPool&) = delete;

    // Adds [memory, memory + bytes) as one free block; false when it is too small.
    bool AddPool(void* memory, size_t bytes);
    // Takes a pool out again; only valid when every block in it is free.
    void RemovePool(void* memory);
    // True when the pool holds no used block.
    bool IsPoolEmpty(void* memory) const;

    void* Allocate(size_t size, size_t align);
    void Free(void* p);
    // Grows or shrinks in place when the neighbouring space allows; null (p untouched) otherwise.
    void* ResizeInPlace(void* p, size_t size);
    size_t GetBlockSize(const void* p) const;

    typedef void (*WalkCallback)(const void* p, size_t size, bool used, void* userData);
    void WalkPool(void* memory, WalkCallback callback, void* userData) const;
    size_t GetFreeBlockCount() const { return m_FreeBlocks; }

private:
    struct Block;
    static constexpr unsigned kAlignShift = 4;
    static constexpr unsigned kSecondLevelLog2 = 5;
    static constexpr unsigned kSecondLevelCount = 1u << kSecondLevelLog2;
    static constexpr unsigned kFirstLevelShift = kSecondLevelLog2 + kAlignShift;
    static constexpr size_t kSmallBlockSize = size_t(1) << kFirstLevelShift;
    static constexpr unsigned kFirstLevelCount = 64 - kFirstLevelShift + 1;
    static constexpr size_t kMinBlockSize = 16; // room for the two free-list links

    static size_t AlignUp(size_t size) { return (size + 15) & ~size_t(15); }
    static void Mapping(size_t size, unsigned& fl, unsigned& sl);
    void Insert(Block* block);
    void Remove(Block* block);
    Block* FindSuitable(size_t size);
    Block* Merge(Block* block);
    void SplitTail(Block* block, size_t size);

    uint64_t m_FirstLevelBitmap;
    uint32_t m_SecondLevelBitmap[kFirstLevelCount];
    Block* m_FreeLists[kFirstLevelCount][kSecondLevelCount];
    size_t m_FreeBlocks;
};
