#pragma once
// A heap of TLSF pools taken from the C heap in fixed-size pieces (requests larger than a pool get a
// pool of their own, released when it empties). The memory manager's fallback allocator is one of
// these, built before anything else exists, so construction allocates nothing.
#include "Runtime/Allocator/AllocatorLock.h"
#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/TLSFPool.h"

class DynamicHeapAllocator : public BaseAllocator
{
public:
    DynamicHeapAllocator(size_t poolSize, const char* name);
    ~DynamicHeapAllocator() override;

    void* Allocate(size_t size, size_t align) override;
    void* Reallocate(void* p, size_t size, size_t align) override;
    void Deallocate(void* p) override;
    bool Contains(const void* p) const override;
    size_t GetPtrSize(const void* p) const override;
    AllocationRootReference** GetProfilerHeader(const void* p) const override;
    size_t GetFreeBlockCount() const override;
    size_t GetUsedBlockCount() const override { return GetNumberOfAllocations(); }
    void WalkAllocations(WalkAllocationsCallback callback, void* userData) const override;

    size_t GetPoolCount() const;

private:
    struct Pool
    {
        Pool* next;
        size_t size;
    };
    bool AddPool(size_t minimumUsable);
    Pool* FindPool(const void* p) const;

    mutable AllocatorLock m_Lock;
    TLSFPool m_Tlsf;
    Pool* m_Pools;
    size_t m_PoolSize;
    size_t m_PoolCount;
};
