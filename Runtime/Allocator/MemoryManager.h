#pragma once
// The memory manager: maps every label to an allocator, keeps per-label statistics, gives each
// thread its temporary stack allocator and reports exhaustion. One instance, created on first use
// inside a static buffer so that it exists before any static constructor needs it and is never
// destroyed.
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Runtime/Allocator/DynamicHeapAllocator.h"
#include "Runtime/Allocator/LabelStatistics.h"
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Allocator/StackAllocator.h"
#include "Runtime/Allocator/TLSAllocator.h"
#include "Runtime/Threads/Mutex.h"

class BaseAllocator;
class TLSAllocator;

// operation ("Allocate", "Deallocate", "Reallocate"), block, size, total allocated, file, line.
typedef void (*AllocationLogCallback)(const char* operation, const void* p, size_t size,
                                      size_t totalAllocated, const char* file, int line);

class MemoryManager
{
public:
    static constexpr int kMaxAllocators = 16;
    static constexpr int kMaxCustomAllocators = 512;
    static constexpr int kMaxLogCallbacks = 64;
    static constexpr size_t kFallbackPoolSize = 1024 * 1024;
    static constexpr size_t kMinTempAllocatorSize = 1024 * 1024;
    static constexpr size_t kMainThreadTempAllocatorSize = 1024 * 1024;

    MemoryManager();
    ~MemoryManager();
    MemoryManager(const MemoryManager&) = delete;
    MemoryManager& operator=(const MemoryManager&) = delete;

    void* Allocate(size_t size, size_t align, MemLabelRef label, int options = kAllocateOptionNone,
                   const char* file = "", int line = 0);
    void* Reallocate(void* p, size_t size, size_t align, MemLabelRef label, int options = kAllocateOptionNone,
                     const char* file = "", int line = 0);
    void Deallocate(void* p, MemLabelRef label);
    // Frees p through whichever allocator owns it.
    void Deallocate(void* p);

    void InitializeDefaultAllocators();
    void InitializeMainThreadAllocators();
    bool IsInitialized() const { return m_DefaultAllocatorsInitialized.load(std::memory_order_acquire); }
    size_t GetTemporaryAllocationsBeforeInitialization() const;

    BaseAllocator* GetAllocator(MemLabelRef label) const;
    BaseAllocator* GetAllocatorContainingPtr(const void* p) const;
    BaseAllocator* GetFallbackAllocator() { return &m_FallbackAllocator; }
    TLSAllocator* GetTLSAllocator() const { return m_TLSAllocator.load(std::memory_order_acquire); }

    // A label of its own for allocator (129 and above); the label's identifier is -1 when all 512
    // slots are taken. The manager does not own the allocator.
    MemLabelId AddCustomAllocator(BaseAllocator* allocator);
    BaseAllocator* GetCustomAllocator(MemLabelRef label) const;
    void RemoveCustomAllocator(MemLabelRef label);

    int GetAllocatorCount() const { return m_NumAllocators.load(std::memory_order_acquire); }
    BaseAllocator* GetAllocatorAtIndex(int index) const;
    const char* GetAllocatorName(int index) const;
    static const char* GetMemcatName(MemLabelRef label) { return ::GetMemcatName(label.identifier); }

    size_t GetTotalAllocatedMemory() const;
    size_t GetTotalReservedMemory() const;
    size_t GetTotalUnusedReservedMemory() const;
    size_t GetAllocatedMemory(MemLabelRef label) const;
    size_t GetAllocCount(MemLabelRef label) const;
    size_t GetLargestAlloc(MemLabelRef label) const;

    void StartLoggingAllocations(size_t threshold);
    void StopLoggingAllocations();
    bool RegisterAllocationLogCallback(AllocationLogCallback callback);
    bool RegisterDeallocationLogCallback(AllocationLogCallback callback);
    void UnregisterAllocationLogCallback(AllocationLogCallback callback);
    void UnregisterDeallocationLogCallback(AllocationLogCallback callback);
    static void ConsoleAllocationLogger(const char* operation, const void* p, size_t size, size_t total,
                                        const char* file, int line);
    static void ConsoleDeallocationLogger(const char* operation, const void* p, size_t size, size_t total,
                                          const char* file, int line);

    // Called by every engine thread when it starts and when it ends.
    void ThreadInitialize(size_t temporaryStackSize);
    void ThreadCleanup();
    // Once a frame; with cleanup at shut-down.
    void FrameMaintenance(bool cleanup);
    void ThreadTempAllocFrameMaintenance();
    // The calling thread's temporary stack: its size now, and sizes applied once it is empty.
    size_t GetTempAllocatorSize() const;
    void SetTempAllocatorSize(size_t size);
    bool SetTempAllocatorRequestedSize(size_t size);

    static void StaticInitialize();
    static void StaticDestroy();

    // Builds the exhaustion report without allocating, prints and logs it, then aborts: callers of a
    // request that may not fail rely on a non-null result.
    [[noreturn]] void OutOfMemory(size_t size, size_t align, MemLabelRef label, const char* file, int line);
    // Prints the report to the console and logs it, allocating nothing.
    static void LogOutOfMemoryReport(const char* report, const char* file, int line);
    // Writes the report into buffer; returns its length.
    size_t FormatOutOfMemoryReport(char* buffer, size_t capacity, bool withOverview, size_t size,
                                   size_t align, MemLabelRef label, const char* file, int line) const;

private:
    struct LabelInfo
    {
        std::atomic<BaseAllocator*> allocator;
        std::atomic<size_t> largestAllocation;
    };
    struct CustomSlot
    {
        std::atomic<BaseAllocator*> allocator;
        int nextFree;
    };
    struct CallbackList
    {
        std::atomic<AllocationLogCallback> callbacks[kMaxLogCallbacks];
        std::atomic<int> count;
    };

    template <class T, class... Args>
    T* CreateOwnedAllocator(Args... args);
    // Inline: every allocation and free asks.
    BaseAllocator* GetAllocatorById(int identifier) const
    {
        if (identifier >= 0 && identifier < kMemLabelCount)
            return m_Labels[identifier].allocator.load(std::memory_order_acquire);
        const int slot = identifier - kMemFirstCustomLabelId;
        if (slot >= 0 && slot < kMaxCustomAllocators)
            return m_CustomSlots[slot].allocator.load(std::memory_order_acquire);
        return nullptr;
    }
    void* AllocateTemp(size_t size, size_t align, int options, const char* file, int line);
    void DeallocateTemp(void* p);
    void* ReallocateTemp(void* p, size_t size, size_t align, int options, const char* file, int line);
    void* MoveToNewBlock(void* p, size_t size, size_t align, MemLabelRef label, int options, const char* file,
                         int line);
    size_t GetPtrSizeAnywhere(const void* p) const;
    void RecordAllocation(BaseAllocator* allocator, void* p, size_t size, MemLabelRef label, const char* op,
                          const char* file, int line);
    void RecordDeallocation(BaseAllocator* allocator, void* p, MemLabelRef label);
    void RecordDeallocatedSize(const void* p, size_t size, MemLabelRef label);
    void CallLogCallbacks(const CallbackList& list, const char* op, const void* p, size_t size,
                          const char* file, int line);
    static bool AddCallback(CallbackList& list, AllocationLogCallback callback);
    static void RemoveCallback(CallbackList& list, AllocationLogCallback callback);
    bool CheckOverflow(size_t size, size_t align, int options, MemLabelRef label, const char* file, int line)
    {
        const size_t slack = ((align - 1) | 15) + 65537;
        return (align <= SIZE_MAX / 2 && size <= SIZE_MAX - slack) ||
               ReportOverflow(size, align, options, label, file, line);
    }
    bool ReportOverflow(size_t size, size_t align, int options, MemLabelRef label, const char* file,
                        int line);

    mutable Mutex m_Mutex;
    DynamicHeapAllocator m_FallbackAllocator;
    BaseAllocator* m_Allocators[kMaxAllocators];
    std::atomic<int> m_NumAllocators;
    std::atomic<TLSAllocator*> m_TLSAllocator;
    LabelInfo m_Labels[kMemLabelCount];
    LabelStatistics m_LabelStatistics;
    CustomSlot m_CustomSlots[kMaxCustomAllocators];
    int m_FirstFreeCustomSlot;
    CallbackList m_AllocationLogCallbacks;
    CallbackList m_DeallocationLogCallbacks;
    std::atomic<bool> m_DefaultAllocatorsInitialized;
    std::atomic<bool> m_MainThreadAllocatorsInitialized;
    std::atomic<bool> m_LoggingEnabled;
    std::atomic<size_t> m_LoggingThreshold;
    std::atomic<size_t> m_TempAllocationsBeforeInitialization;
};

MemoryManager& GetMemoryManager();

// True when this binary links the replaced global operator new/delete (ZELTA_REPLACE_GLOBAL_NEW).
bool IsGlobalNewDeleteReplaced();
