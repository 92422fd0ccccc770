#pragma once
// The per-thread allocator for short-lived memory (kMemTempAlloc): one block used as a stack (its
// working state and layout are in ThreadTempStack). Requests that do not fit go to the overflow
// label. Used only by its own thread; other threads only read the figures it publishes. Once it is
// its thread's registered stack, its state lives in that thread's t_ThreadTempStack; until then (and
// for stacks that are never registered) in the allocator itself.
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
    size_t GetBlockSize() const { return m_State->GetBlockSize(); }
    MemLabelId GetOverflowLabel() const { return m_OverflowLabel; }
    bool IsEmpty() const { return m_State->IsEmpty(); }
    void FreeAllAllocations() { m_State->Clear(); }

    // Moves the state into the calling thread's t_ThreadTempStack, which must have no block, and
    // back into the allocator. Called by the TLS allocator while it holds its table lock, so that
    // readers of the figures never see the state move.
    void BindToThread();
    void UnbindFromThread();

    // The fast paths for the manager's temporary route: null / false when the request is not for
    // the block, and the caller takes the general path.
    void* AllocateInBlock(size_t size, size_t align) { return m_State->Allocate(size, align); }
    bool DeallocateInBlock(void* p) { return m_State->Deallocate(p); }

private:
    static size_t ClampBlockSize(size_t size);
    void ResizeBlock(size_t size);
    // True when the calling thread may walk the stack: it is the bound thread, or the stack is not
    // bound to any thread (and, like every stack, used by one thread only).
    bool ReadByOwner() const { return m_State == &m_OwnState || m_State == &t_ThreadTempStack; }

    ThreadTempStack m_OwnState;
    ThreadTempStack* m_State = &m_OwnState;
    size_t m_RequestedSize;
    MemLabelId m_OverflowLabel;
};
