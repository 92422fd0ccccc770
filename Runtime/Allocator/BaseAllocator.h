#pragma once
// The interface every allocator of the memory manager implements, and the counters they share.
#include <atomic>
#include <cstddef>

struct AllocationRootReference;

class BaseAllocator
{
public:
    // Called once per live allocation by WalkAllocations: user pointer, requested size, root.
    typedef void (*WalkAllocationsCallback)(const void* p, size_t size, AllocationRootReference* root,
                                            void* userData);

    explicit BaseAllocator(const char* name);
    virtual ~BaseAllocator();
    BaseAllocator(const BaseAllocator&) = delete;
    BaseAllocator& operator=(const BaseAllocator&) = delete;

    virtual void* Allocate(size_t size, size_t align) = 0;
    virtual void* Reallocate(void* p, size_t size, size_t align) = 0;
    virtual void Deallocate(void* p) = 0;
    // Frees p when this allocator owns it; false (and nothing done) otherwise.
    virtual bool TryDeallocate(void* p);
    // Frees p when this allocator owns it, giving its requested size; one ownership test instead of
    // Contains, GetRequestedPtrSize and Deallocate in turn.
    virtual bool TryDeallocateWithSize(void* p, size_t& requestedSize);
    virtual bool Contains(const void* p) const = 0;
    virtual size_t GetPtrSize(const void* p) const = 0;
    virtual bool IsAssigned() const { return true; }
    virtual bool CheckIntegrity() { return true; }
    virtual size_t GetAllocatedMemorySize() const;
    virtual size_t GetReservedMemorySize() const;
    virtual size_t GetPeakAllocatedMemorySize() const;
    virtual size_t GetBookKeepingMemorySize() const;
    virtual size_t GetNumberOfAllocations() const;
    virtual size_t GetFreeBlockCount() const { return 0; }
    virtual size_t GetUsedBlockCount() const { return 0; }
    virtual void ThreadInitialize(BaseAllocator*) {}
    virtual void ThreadCleanup() {}
    virtual void FrameMaintenance(bool) {}
    // The word that holds the allocation's root reference, or null when this allocator keeps none.
    virtual AllocationRootReference** GetProfilerHeader(const void*) const { return nullptr; }
    virtual size_t GetRequestedPtrSize(const void* p) const { return GetPtrSize(p); }
    virtual bool ValidateIntegrity(const void*) const { return true; }
    virtual void WalkAllocations(WalkAllocationsCallback, void*) const {}
    virtual bool IsDelayedRelease() const { return false; }

    const char* GetName() const { return m_Name; }

protected:
    // Counters written by one thread at a time (the owner thread or under the allocator's lock) and
    // read from anywhere: relaxed loads and stores, no read-modify-write cost on the fast path.
    void AddAllocationSingleWriter(size_t size, size_t overhead)
    {
        constexpr auto kRelaxed = std::memory_order_relaxed;
        m_NumAllocations.store(m_NumAllocations.load(kRelaxed) + 1, kRelaxed);
        const size_t allocated = m_AllocatedBytes.load(kRelaxed) + size;
        m_AllocatedBytes.store(allocated, kRelaxed);
        if (allocated > m_PeakAllocatedBytes.load(kRelaxed))
            m_PeakAllocatedBytes.store(allocated, kRelaxed);
        m_BookKeepingBytes.store(m_BookKeepingBytes.load(kRelaxed) + overhead, kRelaxed);
    }
    void RemoveAllocationSingleWriter(size_t size, size_t overhead)
    {
        constexpr auto kRelaxed = std::memory_order_relaxed;
        m_NumAllocations.store(m_NumAllocations.load(kRelaxed) - 1, kRelaxed);
        m_AllocatedBytes.store(m_AllocatedBytes.load(kRelaxed) - size, kRelaxed);
        m_BookKeepingBytes.store(m_BookKeepingBytes.load(kRelaxed) - overhead, kRelaxed);
    }
    // Counters written concurrently by several threads.
    void AddAllocationShared(size_t size, size_t overhead);
    void RemoveAllocationShared(size_t size, size_t overhead);
    void SetReservedMemorySize(size_t bytes) { m_ReservedBytes.store(bytes, std::memory_order_relaxed); }
    void AddBookKeeping(ptrdiff_t bytes);

    const char* m_Name;
    std::atomic<size_t> m_NumAllocations{0};
    std::atomic<size_t> m_AllocatedBytes{0};
    std::atomic<size_t> m_ReservedBytes{0};
    std::atomic<size_t> m_PeakAllocatedBytes{0};
    std::atomic<size_t> m_BookKeepingBytes{0};
};

// Alignment helpers shared by the allocators. Alignments are powers of two.
inline size_t AlignSize(size_t size, size_t align)
{
    return (size + align - 1) & ~(align - 1);
}

template <class T>
inline T* AlignPtr(T* p, size_t align)
{
    return reinterpret_cast<T*>((reinterpret_cast<size_t>(p) + align - 1) & ~(align - 1));
}

inline bool IsPowerOfTwo(size_t value)
{
    return value != 0 && (value & (value - 1)) == 0;
}
