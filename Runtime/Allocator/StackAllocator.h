#pragma once
// The per-thread allocator for short-lived memory (kMemTempAlloc): one block used as a stack (its
// working state and layout are in ThreadTempStack). Requests that do not fit go to the overflow
// label. Used only by its own thread; other threads only read the counters.
#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Allocator/ThreadTempStack.h"

class StackAllocator : public BaseAllocator
{
public:
    static constexpr size_t kHeaderSize = ThreadTempStack::kHeaderSize;

    StackAllocator(size_t blockSize, MemLabelId overflowLabel, const char* name);
    ~StackAllocator() override;

    void* Allocate(size_t size, size_t align) override;
    void* Reallocate(void* p, size_t size, size_t align) override;
    void Deallocate(void* p) override;
    bool TryDeallocate(void* p) override;
    bool Contains(const void* p) const override;
    size_t GetPtrSize(const void* p) const override;
    size_t GetAllocatedMemorySize() const override;
    size_t GetPeakAllocatedMemorySize() const override;
    size_t GetBookKeepingMemorySize() const override;
    size_t GetNumberOfAllocations() const override;
    void FrameMaintenance(bool cleanup) override;
    void WalkAllocations(WalkAllocationsCallback callback, void* userData) const override;

    // Applied by FrameMaintenance once the stack is empty.
    void SetRequestedSize(size_t size) { m_RequestedSize = ClampBlockSize(size); }
    size_t GetRequestedSize() const { return m_RequestedSize; }
    size_t GetBlockSize() const { return m_Stack.blockSize; }
    MemLabelId GetOverflowLabel() const { return m_OverflowLabel; }
    bool IsEmpty() const { return m_Stack.top == nullptr; }
    void FreeAllAllocations() { m_Stack.Clear(); }

    // The state the inline temporary path works on.
    ThreadTempStack& GetThreadTempStack() { return m_Stack; }

    // The fast paths for the manager's temporary route: null / false when the request is not for
    // the block, and the caller takes the general path.
    void* AllocateInBlock(size_t size, size_t align) { return m_Stack.Allocate(size, align); }
    bool DeallocateInBlock(void* p) { return m_Stack.Deallocate(p); }

private:
    static size_t ClampBlockSize(size_t size);
    void ResizeBlock(size_t size);

    ThreadTempStack m_Stack;
    size_t m_RequestedSize;
    MemLabelId m_OverflowLabel;
};
