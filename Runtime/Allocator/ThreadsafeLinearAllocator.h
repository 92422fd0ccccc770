#pragma once
// Temporary memory for jobs (kMemTempJobAlloc): lock-free bump allocation in a set of blocks shared
// by all threads. A block's live allocation count and its used bytes share one 64-bit word (count in
// the high half, bytes in the low half), so "the block is empty, start it again" and "reserve bytes
// in it" can never interleave: a block is only reset by a compare-and-swap that sees no live
// allocation, and any concurrent reservation makes that swap fail. Allocations must be freed within
// 4 frames; FrameMaintenance warns about older ones.
#include <atomic>
#include <cstdint>

#include "Runtime/Allocator/AllocatorLock.h"
#include "Runtime/Allocator/BaseAllocator.h"

class ThreadsafeLinearAllocator : public BaseAllocator
{
public:
    static constexpr int kMaxBlockLimit = 64;
    static constexpr size_t kHeaderSize = 16;
    static constexpr uint32_t kLiveMarker = 0x0D06F00D;
    static constexpr uint32_t kFreedMarker = 0x0DCDCDCD;

    // blockSize at most 1 GiB, maxBlocks at most 64.
    ThreadsafeLinearAllocator(size_t blockSize, int maxBlocks, const char* name);
    ~ThreadsafeLinearAllocator() override;

    void* Allocate(size_t size, size_t align) override;
    void* Reallocate(void* p, size_t size, size_t align) override;
    void Deallocate(void* p) override;
    bool Contains(const void* p) const override;
    size_t GetPtrSize(const void* p) const override;
    size_t GetAllocatedMemorySize() const override;
    size_t GetNumberOfAllocations() const override;
    size_t GetUsedBlockCount() const override;
    void FrameMaintenance(bool cleanup) override;

    size_t GetOverflowCount() const { return m_OverflowCount.load(std::memory_order_relaxed); }
    int GetBlockCount() const { return m_NumBlocks.load(std::memory_order_acquire); }
    unsigned GetFrame() const { return m_Frame.load(std::memory_order_relaxed); }

private:
    struct Header
    {
        uint64_t size;
        uint32_t info;   // block index (low byte) | overflow flag (bit 8) | offset from the raw start << 9
        uint32_t marker; // frame number in the top 4 bits, the live or freed marker below
    };
    static_assert(sizeof(Header) == kHeaderSize, "the header is 16 bytes");
    static constexpr uint32_t kOverflowFlag = 1u << 8;
    static constexpr uint32_t kMarkerMask = 0x0FFFFFFF;
    static constexpr uint64_t kOneLive = uint64_t(1) << 32;

    // Every thread adds to the current block's word and to the frame counters, and reads the
    // current block index on every allocation: each sits on a cache line of its own, so that the
    // read-mostly index does not bounce with the counters and one block's traffic leaves the
    // others alone.
    static constexpr size_t kCacheLine = 64;
    struct alignas(kCacheLine) Block
    {
        char* base;
        std::atomic<uint64_t> state; // live count << 32 | used bytes
    };

    static Header* GetHeader(const void* p)
    {
        return reinterpret_cast<Header*>(const_cast<char*>(static_cast<const char*>(p)) - kHeaderSize);
    }
    void* WriteHeader(char* raw, size_t size, size_t align, uint32_t blockInfo);
    void SwitchBlock(int observed);
    bool TryRestartBlock(int index);

    Block m_Blocks[kMaxBlockLimit];
    const size_t m_BlockSize;
    const int m_MaxBlocks;
    std::atomic<int> m_NumBlocks{0};
    alignas(kCacheLine) std::atomic<int> m_CurrentBlock{-1};
    std::atomic<size_t> m_OverflowCount{0};
    std::atomic<unsigned> m_Frame{0};
    alignas(kCacheLine) std::atomic<int64_t> m_FrameAllocations[4] = {};
    alignas(kCacheLine) AllocatorLock m_Lock;
};
