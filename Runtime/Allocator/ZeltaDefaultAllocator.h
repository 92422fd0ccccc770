#pragma once
// The general-purpose allocator: C heap blocks with a 16-byte header, every live block registered in
// an exact address bitmap so that ownership is answered from the pointer alone.
#include "Runtime/Allocator/AddressBitmap.h"
#include "Runtime/Allocator/AllocatorLock.h"
#include "Runtime/Allocator/BaseAllocator.h"

class ZeltaDefaultAllocator : public BaseAllocator
{
public:
    explicit ZeltaDefaultAllocator(const char* name);
    ~ZeltaDefaultAllocator() override;

    void* Allocate(size_t size, size_t align) override;
    void* Reallocate(void* p, size_t size, size_t align) override;
    void Deallocate(void* p) override;
    bool TryDeallocate(void* p) override;
    bool TryDeallocateWithSize(void* p, size_t& requestedSize) override;
    bool Contains(const void* p) const override;
    size_t GetPtrSize(const void* p) const override;
    AllocationRootReference** GetProfilerHeader(const void* p) const override;
    bool ValidateIntegrity(const void* p) const override;
    void WalkAllocations(WalkAllocationsCallback callback, void* userData) const override;
    size_t GetBookKeepingMemorySize() const override;

    // What one allocation costs beyond its bytes: the header and the C heap's own rounding.
    static constexpr size_t kOverheadPerAllocation = 16 + 15;

private:
    void RegisterBlock(void* user, size_t size, size_t padding);
    void UnregisterBlock(void* user, size_t size, size_t padding);
    // The counters' side of unregistering, once the block has left the bitmap.
    void ForgetBlock(size_t size, size_t padding);

    mutable AllocatorLock m_Lock;
    AddressBitmap m_Blocks;
};
