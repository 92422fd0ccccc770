#pragma once
// Routes kMemTempAlloc to the calling thread's StackAllocator, found through a thread-local slot.
// Registered stack allocators are kept in a table of 128 so that the counters cover every thread; a
// thread that finds the table full gets no stack allocator and its temporary memory goes to the
// overflow label.
#include <atomic>

#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Threads/Mutex.h"

class StackAllocator;

class TLSAllocator : public BaseAllocator
{
public:
    static constexpr int kMaxThreads = 128;

    explicit TLSAllocator(const char* name);
    ~TLSAllocator() override;

    // Gives the calling thread this stack allocator (made with ZELTA_NEW(..., kMemManager)); false,
    // leaving the allocator to the caller, when the thread already has one or the table is full.
    bool RegisterThreadAllocator(StackAllocator* allocator);
    StackAllocator* GetThreadAllocator() const { return t_Owner == this ? t_Stack : nullptr; }
    int GetRegisteredThreadCount() const;

    void* Allocate(size_t size, size_t align) override;
    void* Reallocate(void* p, size_t size, size_t align) override;
    void Deallocate(void* p) override;
    bool TryDeallocate(void* p) override;
    bool Contains(const void* p) const override;
    size_t GetPtrSize(const void* p) const override;
    size_t GetAllocatedMemorySize() const override;
    size_t GetReservedMemorySize() const override;
    size_t GetPeakAllocatedMemorySize() const override;
    size_t GetBookKeepingMemorySize() const override;
    size_t GetNumberOfAllocations() const override;
    void ThreadInitialize(BaseAllocator* allocator) override;
    // Unregisters and deletes the calling thread's stack allocator.
    void ThreadCleanup() override;
    void FrameMaintenance(bool cleanup) override;

private:
    template <class Getter>
    size_t Sum(Getter getter) const;
    // Clears the calling thread's slots.
    static void Forget();

    // Plain thread-local pointers (no constructor, no allocation): the temporary path reads them on
    // every request, and a thread-specific key lookup costs more than the allocation itself.
    static thread_local StackAllocator* t_Stack;
    static thread_local const TLSAllocator* t_Owner;
    mutable Mutex m_TableLock;
    StackAllocator* m_Table[kMaxThreads];
    int m_Count;
    static std::atomic<int> s_Instances;
};
