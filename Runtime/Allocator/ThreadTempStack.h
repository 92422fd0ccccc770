#pragma once
// The working state of one thread's temporary stack (kMemTempAlloc), kept apart from StackAllocator
// so that the labelled entry points can bump and pop it inline: a temporary allocation is then a
// thread-local load and a pointer bump, with no call, no virtual dispatch and no manager lookup.
//
// Each allocation is preceded by a 16-byte header (the previous top allocation and the size shifted
// left by one with a freed flag), so allocations may be freed in any order: space returns when every
// allocation above it has been freed too. Only the owning thread writes; other threads only read the
// counters, which is why those are atomics, updated by plain loads and stores of their one writer.
#include <atomic>
#include <cstddef>
#include <cstdint>

struct ThreadTempStack
{
    static constexpr size_t kHeaderSize = 16;
    // The counters pack a count above a byte total (see below); blocks are capped so that the live
    // figures always fit their fields: at most 2^27 allocations and 2^32 bytes live at once.
    static constexpr unsigned kCountShift = 36;
    static constexpr size_t kByteMask = (size_t(1) << kCountShift) - 1;
    static constexpr size_t kMaxBlockSize = size_t(1) << 32;

    struct Header
    {
        char* previous;
        size_t sizeAndFreed;
    };

    char* block = nullptr;
    size_t blockSize = 0;
    char* top = nullptr; // the newest live allocation, null when the stack is empty
    // Running totals of (1 << kCountShift) + size: one for allocations, one for frees. An
    // allocation then costs one counter store and a free one, and neither waits for the other's;
    // the live count and bytes are the fields of the difference, which is exact in modular
    // arithmetic however often the totals wrap or carry between fields. Written with release by the
    // owning thread and read with acquire, frees first, so a reader never sees more frees than
    // allocations.
    std::atomic<size_t> allocationTotal{0};
    std::atomic<size_t> freeTotal{0};
    // The largest live byte count seen just before a free. Live bytes only rise between frees, so
    // the peak so far is the larger of this and the bytes live now, and allocations need not look.
    std::atomic<size_t> peakBeforeFree{0};

    size_t GetLive() const
    {
        const size_t frees = freeTotal.load(std::memory_order_acquire);
        return allocationTotal.load(std::memory_order_acquire) - frees;
    }
    size_t GetNumberOfAllocations() const { return GetLive() >> kCountShift; }
    size_t GetAllocatedBytes() const { return GetLive() & kByteMask; }
    size_t GetPeakAllocatedBytes() const
    {
        const size_t recorded = peakBeforeFree.load(std::memory_order_relaxed);
        const size_t live = GetAllocatedBytes();
        return live > recorded ? live : recorded;
    }

    static Header* GetHeader(const void* p)
    {
        return reinterpret_cast<Header*>(const_cast<char*>(static_cast<const char*>(p)) - kHeaderSize);
    }

    bool InBlock(const void* p) const
    {
        // One unsigned compare covers both ends, and an empty stack (size 0) contains nothing.
        return uintptr_t(p) - uintptr_t(block) < blockSize;
    }

    void RecordPeak(size_t live)
    {
        if (live > peakBeforeFree.load(std::memory_order_relaxed))
            peakBeforeFree.store(live, std::memory_order_relaxed);
    }

    // Where the next allocation may start.
    char* TopEnd() const { return top == nullptr ? block : top + (GetHeader(top)->sizeAndFreed >> 1); }

    // align is a power of two, at least 16. Null when the request does not fit in the block.
    void* Allocate(size_t size, size_t align)
    {
        // Both limits fold away for constant requests; below them the sum cannot wrap.
        if (size > kMaxBlockSize || align > kMaxBlockSize)
            return nullptr;
        const size_t headerSize = (kHeaderSize + align - 1) & ~(align - 1);
        const uintptr_t start = (uintptr_t(TopEnd()) + align - 1) & ~uintptr_t(align - 1);
        const size_t offset = size_t(start - uintptr_t(block));
        if (offset + headerSize + size > blockSize)
            return nullptr;
        char* const user = block + offset + headerSize;
        Header* header = GetHeader(user);
        header->previous = top;
        header->sizeAndFreed = size << 1;
        top = user;
        constexpr auto kRelaxed = std::memory_order_relaxed;
        allocationTotal.store(allocationTotal.load(kRelaxed) + ((size_t(1) << kCountShift) + size),
                              std::memory_order_release);
        return user;
    }

    // False when p is not in the block (it came from the overflow label).
    bool Deallocate(void* p)
    {
        if (!InBlock(p)) [[unlikely]]
            return false;
        Header* header = GetHeader(p);
        const size_t sizeAndFreed = header->sizeAndFreed;
        constexpr auto kRelaxed = std::memory_order_relaxed;
        const size_t frees = freeTotal.load(kRelaxed);
        const size_t live = allocationTotal.load(kRelaxed) - frees;
        RecordPeak(live & kByteMask);
        const bool wasLast = (live >> kCountShift) == 1;
        freeTotal.store(frees + ((size_t(1) << kCountShift) + (sizeAndFreed >> 1)),
                        std::memory_order_release);
        if (wasLast)
        {
            // The only live allocation is the top, and everything beneath it is freed: the stack
            // empties without reading the header chain.
            top = nullptr;
            return true;
        }
        if (p != top)
        {
            // Not the top: only marked; the space returns when everything above it is freed.
            header->sizeAndFreed = sizeAndFreed | 1;
            return true;
        }
        // Pop it and every freed allocation beneath, so the top is the newest live one again.
        char* newTop = header->previous;
        while (newTop != nullptr && (GetHeader(newTop)->sizeAndFreed & 1) != 0)
            newTop = GetHeader(newTop)->previous;
        top = newTop;
        return true;
    }

    // A size change of a live allocation, booked as bytes allocated or freed so both totals rise.
    void Resize(void* p, size_t size)
    {
        Header* header = GetHeader(p);
        const size_t oldSize = header->sizeAndFreed >> 1;
        header->sizeAndFreed = size << 1;
        constexpr auto kRelaxed = std::memory_order_relaxed;
        if (size < oldSize)
        {
            RecordPeak(GetAllocatedBytes());
            freeTotal.store(freeTotal.load(kRelaxed) + (oldSize - size), std::memory_order_release);
        }
        else
            allocationTotal.store(allocationTotal.load(kRelaxed) + (size - oldSize),
                                  std::memory_order_release);
    }

    // Marks everything freed and empties the stack.
    void Clear()
    {
        RecordPeak(GetAllocatedBytes());
        top = nullptr;
        freeTotal.store(allocationTotal.load(std::memory_order_relaxed), std::memory_order_release);
    }
};

// The calling thread's temporary stack of the process-wide memory manager; an empty stack that
// fits nothing (so every request takes the general path) when the thread has none.
// Initial-exec: the player is a shared library, and the default dynamic model would turn every
// temporary allocation into a call to the TLS resolver. The price is that the library is marked as
// using static TLS, so its whole thread-local block (under 600 bytes for the engine) comes from the
// surplus the loader keeps for libraries opened later; keep engine thread-locals small.
extern ThreadTempStack gNoThreadTempStack;
extern constinit thread_local ThreadTempStack* t_ThreadTempStack __attribute__((tls_model("initial-exec")));
