#pragma once
// The working state of one thread's temporary stack (kMemTempAlloc), kept apart from StackAllocator
// so that the labelled entry points can bump and pop it inline. The state of the thread's own stack
// is itself the thread-local t_ThreadTempStack: a temporary allocation is then a pointer bump on
// fields at a fixed offset from the thread pointer, with no call, no dispatch and no indirection.
//
// Allocations lie back to back from the block start, each behind a 16-byte header (its size and
// flags), each ending on a 16-byte boundary. Only the end of the newest one (topEnd) is kept: an
// allocation whose end is topEnd is the top, and freeing it moves topEnd back to its header. So the
// pair costs one value carried in memory, like a bare pointer bump, and no counter at all.
// Allocations may be freed in any order: one that is not the top is only marked, and its space
// returns when everything above it has been freed too. Padding in front of an over-aligned
// allocation, or behind one shrunk in place, is marked by a skip record where it starts, so the
// headers can always be walked from the block start. While such marked blocks or skip records lie
// below the top, frees take the out-of-line path, which walks the headers from the block start:
// out-of-order use costs in proportion to the live allocations until the stack pops below it.
//
// The live figures follow from the stack itself: the owning thread walks the headers when it asks.
// Other threads must not walk a stack that is changing under them, so the owner publishes its
// figures (and books its peak) at frame maintenance, whenever it reads them itself, and on its slow
// paths (out-of-order frees, shrinking in place, clearing); other threads read the last publication.
// The peak is therefore the largest live total seen at those points: a burst that comes and goes
// between them is not seen.
#include <atomic>
#include <cstddef>
#include <cstdint>

struct ThreadTempStack
{
    static constexpr size_t kHeaderSize = 16;
    // Sizes and skips are held in 32 bits.
    static constexpr size_t kMaxBlockSize = size_t(1) << 32;

    enum : uint32_t
    {
        kFreed = 1,
        kSkip = 2, // not a header: the next header or skip record is `skip` bytes further
    };

    // One word for size and flags, so that the allocation writes it with one store and the free
    // reads the size back straight from that store.
    struct Header
    {
        uint64_t sizeAndFlags; // size in the low 32 bits, flags above
        uint32_t skip;
        uint32_t unused;

        size_t Size() const { return size_t(uint32_t(sizeAndFlags)); }
        uint32_t Flags() const { return uint32_t(sizeAndFlags >> 32); }
        void SetSize(size_t size) { sizeAndFlags = (sizeAndFlags & ~uint64_t(0xffffffff)) | uint32_t(size); }
        void AddFlags(uint32_t flags) { sizeAndFlags |= uint64_t(flags) << 32; }
    };

    char* block = nullptr;
    char* blockEnd = nullptr;
    char* topEnd = nullptr; // where the next allocation's header goes; 16-byte aligned
    // Freed allocations and skip records below topEnd. While there are none, the top's header is
    // exactly where the allocation beneath it ends.
    size_t irregular = 0;
    // Written by the owning thread only (see above).
    std::atomic<size_t> publishedBytes{0};
    std::atomic<size_t> publishedCount{0};
    std::atomic<size_t> peakBytes{0};

    static Header* GetHeader(const void* p)
    {
        return reinterpret_cast<Header*>(const_cast<char*>(static_cast<const char*>(p)) - kHeaderSize);
    }
    static char* AlignEnd(const char* p, size_t size)
    {
        return reinterpret_cast<char*>((uintptr_t(p) + size + 15) & ~uintptr_t(15));
    }

    size_t GetBlockSize() const { return size_t(blockEnd - block); }
    bool IsEmpty() const { return topEnd == block; }
    bool InBlock(const void* p) const
    {
        // One unsigned compare covers both ends, and a stack without a block contains nothing.
        return uintptr_t(p) - uintptr_t(block) < uintptr_t(blockEnd) - uintptr_t(block);
    }
    // p is a live allocation of this stack.
    bool IsTop(const void* p) const
    {
        return AlignEnd(static_cast<const char*>(p), GetHeader(p)->Size()) == topEnd;
    }

    // align is a power of two, at least 16. Null when the request does not fit in the block (or the
    // stack has none).
    void* Allocate(size_t size, size_t align)
    {
        // Both limits fold away for constant requests; below them no sum can wrap.
        if (size > kMaxBlockSize || align > kMaxBlockSize)
            return nullptr;
        // topEnd is always 16-byte aligned, so a request of the default alignment needs no rounding
        // (and, with a constant alignment, the test folds away).
        char* const base = topEnd;
        const uintptr_t user = align <= 16
                                   ? uintptr_t(base) + kHeaderSize
                                   : (uintptr_t(base) + kHeaderSize + align - 1) & ~uintptr_t(align - 1);
        if (user + size > uintptr_t(blockEnd))
            return nullptr;
        char* const p = reinterpret_cast<char*>(user);
        if (align > 16 && p != base + kHeaderSize)
            MarkSkip(base, p - kHeaderSize);
        Header* header = GetHeader(p);
        header->sizeAndFlags = uint64_t(size);
        topEnd = AlignEnd(p, size);
        return p;
    }

    // False when p is not in the block (it came from the overflow label).
    bool Deallocate(void* p)
    {
        if (InBlock(p) && irregular == 0 && IsTop(p)) [[likely]]
        {
            topEnd = static_cast<char*>(p) - kHeaderSize;
            return true;
        }
        return DeallocateSlow(p);
    }

    // Everything below runs on the owning thread, out of line.
    bool DeallocateSlow(void* p);
    // Records [from, to) as padding to be skipped.
    void MarkSkip(char* from, char* to);
    // A size change of a live allocation in place: the top may grow up to the block end, any other
    // only shrink.
    void Resize(void* p, size_t size);
    // Marks everything freed and empties the stack.
    void Clear();
    // Sets a new block (null and 0 for none); the stack must be empty.
    void SetBlock(char* newBlock, size_t size);
    // Takes over another state (the allocations stay where they are) and empties that one.
    void MoveFrom(ThreadTempStack& other);

    // Calls visit(p, size, freed) for every allocation from the bottom up.
    template <class Visit>
    void Walk(Visit visit) const
    {
        for (char* s = block; s < topEnd;)
        {
            const Header* header = reinterpret_cast<const Header*>(s);
            if ((header->Flags() & kSkip) != 0)
            {
                s += header->skip;
                continue;
            }
            char* p = s + kHeaderSize;
            visit(p, header->Size(), (header->Flags() & kFreed) != 0);
            s = AlignEnd(p, header->Size());
        }
    }
    // Exact figures from the headers; only the owning thread may ask.
    void CountLive(size_t& bytes, size_t& count) const;
    // Counts, publishes the figures for other threads and books the peak.
    void Publish();
};

// The calling thread's temporary stack for the process-wide memory manager: a state without a
// block (so every request takes the general path) until the thread registers a stack allocator.
// Initial-exec: the player is a shared library, and the default dynamic model would turn every
// temporary allocation into a call to the TLS resolver. The price is that the library is marked as
// using static TLS, so its whole thread-local block (under 700 bytes for the engine) comes from the
// surplus the loader keeps for libraries opened later; keep engine thread-locals small.
extern constinit thread_local ThreadTempStack t_ThreadTempStack __attribute__((tls_model("initial-exec")));
