// The manager's allocation paths: label routing, statistics, root recording and logging.
#include "Runtime/Allocator/MemoryManager.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <malloc.h>

#include "Runtime/Allocator/AllocationRoots.h"
#include "Runtime/Allocator/StackAllocator.h"
#include "Runtime/Allocator/TLSAllocator.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
// Alignment is at least 16; a value that is not a power of two is rounded up to one, since every
// allocator aligns by masking.
inline size_t NormalizeAlignment(size_t align)
{
    // Setting the low four bits and adding one gives the next multiple of 16: 8 becomes 16, 24
    // becomes 32, 40 becomes 48.
    size_t normalized = ((align - 1) | 15) + 1;
    // A multiple of 16 may still not be a power of two: 48 has 58 leading zeros, so the shift is 6
    // and the result 64.
    if ((normalized & (normalized - 1)) != 0)
        normalized = size_t(1) << (64 - __builtin_clzll(normalized));
    return normalized;
}

thread_local bool t_InLogCallback = false;
} // namespace

bool MemoryManager::ReportOverflow(size_t size, size_t align, int options, MemLabelRef label,
                                   const char* file, int line)
{
    if ((options & kAllocateOptionReturnNullIfOutOfMemory) != 0)
    {
        WarningString("Overflow in memory allocator.");
        return false;
    }
    ErrorString("Overflow in memory allocator.");
    // The request may not fail and its caller will not test the result.
    OutOfMemory(size, align, label, file, line);
}

// Tries the thread's stack first, then checks the request, and only then picks an allocator: the
// fallback one before initialization, the label's own afterwards.
void* MemoryManager::Allocate(size_t size, size_t align, MemLabelRef label, int options, const char* file,
                              int line)
{
    // AllocateInBlock is asked for 16-byte alignment, so a stricter request has to go through
    // AllocateTemp, which passes its alignment on.
    if (label.identifier == kMemTempAllocId && align <= 16)
    {
        // The temporary fast path: a pointer bump on the thread's own stack.
        TLSAllocator* tls = GetTLSAllocator();
        StackAllocator* stack = tls != nullptr ? tls->GetThreadAllocator() : nullptr;
        if (stack != nullptr)
        {
            void* p = stack->AllocateInBlock(size == 0 ? 1 : size, 16);
            if (p != nullptr)
                return p;
        }
    }
    // A zero-byte request is served as one byte, so it gets a real block and null keeps meaning
    // failure.
    if (size == 0)
        size = 1;
    if (!CheckOverflow(size, align, options, label, file, line))
        return nullptr;
    align = NormalizeAlignment(align);
    if (!IsInitialized())
    {
        if (IsTemporaryLabel(label.identifier))
            m_TempAllocationsBeforeInitialization.fetch_add(1, std::memory_order_relaxed);
        return m_FallbackAllocator.Allocate(size, align);
    }
    if (label.identifier == kMemTempAllocId)
        return AllocateTemp(size, align, options, file, line);
    BaseAllocator* allocator = GetAllocatorById(label.identifier);
    void* p = allocator != nullptr ? allocator->Allocate(size, align) : nullptr;
    if (p == nullptr)
    {
        if ((options & kAllocateOptionReturnNullIfOutOfMemory) == 0)
            OutOfMemory(size, align, label, file, line);
        return nullptr;
    }
    // The temporary labels, up to the overflow label, get no root, statistics or log entry.
    // Deallocate and Reallocate make the same test so that additions and removals pair up; change
    // all three together.
    if (label.identifier > kMemTempOverflowId)
        RecordAllocation(allocator, p, size, label, "Allocate", file, line);
    return p;
}

void* MemoryManager::AllocateTemp(size_t size, size_t align, int options, const char* file, int line)
{
    TLSAllocator* tls = GetTLSAllocator();
    StackAllocator* stack = tls != nullptr ? tls->GetThreadAllocator() : nullptr;
    if (stack != nullptr)
    {
        // On null the stack has already tried its own overflow label, but without regard to the
        // caller's options. The last attempt below follows them, so exhaustion is reported unless
        // null is allowed.
        void* p = stack->Allocate(size, align);
        if (p != nullptr)
            return p;
    }
    return Allocate(size, align, kMemTempOverflow, options, file, line);
}

void MemoryManager::Deallocate(void* p, MemLabelRef label)
{
    if (p == nullptr)
        return;
    if (label.identifier == kMemTempAllocId)
    {
        TLSAllocator* tls = GetTLSAllocator();
        StackAllocator* stack = tls != nullptr ? tls->GetThreadAllocator() : nullptr;
        if (stack != nullptr && stack->DeallocateInBlock(p))
            return;
    }
    if (!IsInitialized())
    {
        if (IsTemporaryLabel(label.identifier))
            m_TempAllocationsBeforeInitialization.fetch_sub(1, std::memory_order_relaxed);
        // Before initialization the label says nothing about the owner, so the block is looked up
        // by address.
        Deallocate(p);
        return;
    }
    const int id = label.identifier;
    if (id > kMemTempOverflowId)
    {
        BaseAllocator* allocator = GetAllocatorById(id);
        size_t size = 0;
        // Frees the block and learns its size in one step. If the allocator refuses the block, the
        // owner is searched by address and this label's statistics stay as they are.
        if (allocator != nullptr && allocator->TryDeallocateWithSize(p, size))
            RecordDeallocatedSize(p, size, label);
        else
            Deallocate(p);
        return;
    }
    if (id == kMemTempAllocId)
    {
        DeallocateTemp(p);
        return;
    }
    BaseAllocator* allocator = GetAllocatorById(id);
    if (id == kMemTempJobAllocId && allocator != nullptr && allocator != &m_FallbackAllocator)
    {
        // The main thread's stack overflows into this label, so a temporary block made on a thread
        // without a stack (it came from the overflow label) arrives here when the main thread frees
        // it: its owner frees it. The job allocator's own overflow blocks have no other owner, as
        // the overflow label's allocator knows them by their raw address only; its header tells
        // them apart.
        BaseAllocator* owner = allocator->Contains(p) ? allocator : GetAllocatorContainingPtr(p);
        // With no owner found the block stays with the job allocator, unlike in Deallocate(p),
        // where that result means the C heap.
        if (owner != nullptr && owner != allocator)
            Deallocate(p);
        else
            allocator->Deallocate(p);
    }
    else if (allocator == nullptr || !allocator->TryDeallocate(p))
        Deallocate(p);
}

// The counterpart of AllocateTemp: a thread without a stack got its blocks from the overflow
// label, so they go back under it.
void MemoryManager::DeallocateTemp(void* p)
{
    TLSAllocator* tls = GetTLSAllocator();
    StackAllocator* stack = tls != nullptr ? tls->GetThreadAllocator() : nullptr;
    // The stack frees what lies in its block and hands anything else to its overflow label.
    if (stack != nullptr)
        stack->Deallocate(p);
    else
        Deallocate(p, kMemTempOverflow);
}

void MemoryManager::Deallocate(void* p)
{
    if (p == nullptr)
        return;
    BaseAllocator* allocator = GetAllocatorContainingPtr(p);
    if (allocator == nullptr)
    {
        // Nobody owns it: memory that came from the C heap directly.
        std::free(p);
        return;
    }
    // Logging comes before the free because the size is read from the live block.
    if (m_LoggingEnabled.load(std::memory_order_relaxed))
        CallLogCallbacks(m_DeallocationLogCallbacks, "Deallocate", p, allocator->GetRequestedPtrSize(p),
                         nullptr, 0);
    allocator->Deallocate(p);
}

size_t MemoryManager::GetPtrSizeAnywhere(const void* p) const
{
    BaseAllocator* allocator = GetAllocatorContainingPtr(p);
    if (allocator != nullptr)
        return allocator->GetRequestedPtrSize(p);
    return malloc_usable_size(const_cast<void*>(p));
}

// The new block is obtained first, so on null the caller still owns p with its contents. The old
// block is freed by address because the label describes the new block and need not match the old
// one.
void* MemoryManager::MoveToNewBlock(void* p, size_t size, size_t align, MemLabelRef label, int options,
                                    const char* file, int line)
{
    const size_t oldSize = GetPtrSizeAnywhere(p);
    void* q = Allocate(size, align, label, options, file, line);
    if (q == nullptr)
        return nullptr;
    // Growing from 40 to 100 bytes copies 40 and leaves the other 60 unset; shrinking from 100 to
    // 40 also copies 40.
    std::memcpy(q, p, oldSize < size ? oldSize : size);
    Deallocate(p);
    return q;
}

// Null means one of two things: a size of 0 has freed the block, or the request failed and p is
// still the caller's.
void* MemoryManager::Reallocate(void* p, size_t size, size_t align, MemLabelRef label, int options,
                                const char* file, int line)
{
    if (p == nullptr)
        return Allocate(size, align, label, options, file, line);
    if (size == 0)
    {
        Deallocate(p, label);
        return nullptr;
    }
    if (!CheckOverflow(size, align, options, label, file, line))
        return nullptr;
    align = NormalizeAlignment(align);
    if (!IsInitialized())
    {
        if (m_FallbackAllocator.Contains(p))
            return m_FallbackAllocator.Reallocate(p, size, align);
        return MoveToNewBlock(p, size, align, label, options, file, line);
    }
    const int id = label.identifier;
    if (id == kMemTempAllocId)
        return ReallocateTemp(p, size, align, options, file, line);
    BaseAllocator* allocator = GetAllocatorById(id);
    // The job allocator is not asked through Contains, because its own overflow blocks are known
    // by their header, as described in Deallocate.
    const bool owned = allocator != nullptr && (id == kMemTempJobAllocId ? allocator != &m_FallbackAllocator
                                                                         : allocator->Contains(p));
    if (!owned)
        return MoveToNewBlock(p, size, align, label, options, file, line);
    const bool recorded = id > kMemTempOverflowId;
    // The old size must be taken off while p is still valid. Going from 100 to 160 bytes removes
    // 100 here and adds 160 after success; the failure path adds the old size back.
    if (recorded)
        RecordDeallocation(allocator, p, label);
    // Reallocation may move the block and its header, so the root is saved first and handed to
    // RecordAllocation, which would otherwise replace it with the current root.
    AllocationRootReference** header = allocator->GetProfilerHeader(p);
    AllocationRootReference* const root = header != nullptr ? *header : nullptr;
    // An allocator that returns null must leave the old block intact: the code below still reads
    // its size and may copy from it.
    void* q = allocator->Reallocate(p, size, align);
    if (q == nullptr)
    {
        if (recorded)
            RecordAllocation(allocator, p, allocator->GetRequestedPtrSize(p), {label.identifier, root},
                             "Allocate", file, line);
        if (id <= kMemTempOverflowId)
        {
            // Temporary labels fall back to the overflow label.
            void* moved = MoveToNewBlock(p, size, align, kMemTempOverflow, options, file, line);
            if (moved != nullptr)
                return moved;
        }
        if ((options & kAllocateOptionReturnNullIfOutOfMemory) == 0)
            OutOfMemory(size, align, label, file, line);
        return nullptr;
    }
    if (recorded)
        RecordAllocation(allocator, q, size, {label.identifier, root}, "Reallocate", file, line);
    return q;
}

void* MemoryManager::ReallocateTemp(void* p, size_t size, size_t align, int options, const char* file,
                                    int line)
{
    TLSAllocator* tls = GetTLSAllocator();
    StackAllocator* stack = tls != nullptr ? tls->GetThreadAllocator() : nullptr;
    if (stack == nullptr)
        return Reallocate(p, size, align, kMemTempOverflow, options, file, line);
    void* q = stack->Reallocate(p, size, align);
    if (q != nullptr)
        return q;
    // The stack's own attempt ran with the return-null option; this one follows the caller's
    // options and may end in an exhaustion report.
    void* moved = Allocate(size, align, kMemTempOverflow, options, file, line);
    if (moved == nullptr)
        return nullptr;
    const size_t oldSize = stack->GetPtrSize(p);
    std::memcpy(moved, p, oldSize < size ? oldSize : size);
    stack->Deallocate(p);
    return moved;
}

void MemoryManager::RecordAllocation(BaseAllocator* allocator, void* p, size_t size, MemLabelRef label,
                                     const char* op, const char* file, int line)
{
    AllocationRootReference** header = allocator->GetProfilerHeader(p);
    if (header != nullptr)
        *header = label.rootReference != nullptr ? label.rootReference
                                                 : get_current_allocation_root_reference_internal();
    const int id = label.identifier;
    if (id >= 0 && id < kMemLabelCount)
    {
        m_LabelStatistics.Add(id, size);
        // Only a new largest allocation pays for the compare-and-swap.
        std::atomic<size_t>& largestAllocation = m_Labels[id].largestAllocation;
        size_t largest = largestAllocation.load(std::memory_order_relaxed);
        // A failed exchange reloads the largest value. With a size of 300 against 200, if another
        // thread stores 400 first, the exchange fails, 400 is read and the loop ends without
        // lowering it.
        while (size > largest &&
               !largestAllocation.compare_exchange_weak(largest, size, std::memory_order_relaxed))
        {
        }
    }
    if (m_LoggingEnabled.load(std::memory_order_relaxed) &&
        size >= m_LoggingThreshold.load(std::memory_order_relaxed))
        CallLogCallbacks(m_AllocationLogCallbacks, op, p, size, file, line);
}

void MemoryManager::RecordDeallocation(BaseAllocator* allocator, void* p, MemLabelRef label)
{
    RecordDeallocatedSize(p, allocator->GetRequestedPtrSize(p), label);
}

// The block may already be freed, as in Deallocate, so p is passed on as an address only and
// callbacks must not read through it.
void MemoryManager::RecordDeallocatedSize(const void* p, size_t size, MemLabelRef label)
{
    const int id = label.identifier;
    if (id >= 0 && id < kMemLabelCount)
        m_LabelStatistics.Remove(id, size);
    if (m_LoggingEnabled.load(std::memory_order_relaxed) &&
        size >= m_LoggingThreshold.load(std::memory_order_relaxed))
        CallLogCallbacks(m_DeallocationLogCallbacks, "Deallocate", p, size, nullptr, 0);
}

void MemoryManager::CallLogCallbacks(const CallbackList& list, const char* op, const void* p, size_t size,
                                     const char* file, int line)
{
    // A logger that allocates would log its own allocations without end.
    if (t_InLogCallback)
        return;
    t_InLogCallback = true;
    const size_t total = GetTotalAllocatedMemory();
    // The acquire pairs with the release store in AddCallback, so slots below this count have been
    // filled. No lock is held, so a callback may still be called shortly after it is unregistered.
    const int count = list.count.load(std::memory_order_acquire);
    for (int i = 0; i < count; ++i)
    {
        AllocationLogCallback callback = list.callbacks[i].load(std::memory_order_acquire);
        if (callback != nullptr)
            callback(op, p, size, total, file, line);
    }
    t_InLogCallback = false;
}

// Runs under m_Mutex. Cleared slots are reused before the list grows, and false means that it is
// full. Duplicates are not detected: a callback added twice is called twice and needs two
// removals.
bool MemoryManager::AddCallback(CallbackList& list, AllocationLogCallback callback)
{
    const int count = list.count.load(std::memory_order_relaxed);
    for (int i = 0; i < count; ++i)
    {
        // Reset for each slot, because a failed exchange overwrites it with the slot's content.
        AllocationLogCallback expected = nullptr;
        if (list.callbacks[i].compare_exchange_strong(expected, callback))
            return true;
    }
    if (count == kMaxLogCallbacks)
        return false;
    // The slot is filled before the count is raised; in the other order a reader could reach a
    // slot not yet written.
    list.callbacks[count].store(callback, std::memory_order_release);
    list.count.store(count + 1, std::memory_order_release);
    return true;
}

// Clears the first match but leaves the count and the other slots alone, so a loop running in
// CallLogCallbacks keeps its indices. An unknown callback changes nothing.
void MemoryManager::RemoveCallback(CallbackList& list, AllocationLogCallback callback)
{
    const int count = list.count.load(std::memory_order_relaxed);
    for (int i = 0; i < count; ++i)
    {
        AllocationLogCallback expected = callback;
        if (list.callbacks[i].compare_exchange_strong(expected, nullptr))
            return;
    }
}

bool MemoryManager::RegisterAllocationLogCallback(AllocationLogCallback callback)
{
    Mutex::AutoLock lock(m_Mutex);
    return AddCallback(m_AllocationLogCallbacks, callback);
}

bool MemoryManager::RegisterDeallocationLogCallback(AllocationLogCallback callback)
{
    Mutex::AutoLock lock(m_Mutex);
    return AddCallback(m_DeallocationLogCallbacks, callback);
}

void MemoryManager::UnregisterAllocationLogCallback(AllocationLogCallback callback)
{
    Mutex::AutoLock lock(m_Mutex);
    RemoveCallback(m_AllocationLogCallbacks, callback);
}

void MemoryManager::UnregisterDeallocationLogCallback(AllocationLogCallback callback)
{
    Mutex::AutoLock lock(m_Mutex);
    RemoveCallback(m_DeallocationLogCallbacks, callback);
}

// The threshold is inclusive: with 1024, RecordAllocation logs 1024 bytes but not 1023. Calling
// this again while logging is on only replaces the threshold.
void MemoryManager::StartLoggingAllocations(size_t threshold)
{
    m_LoggingThreshold.store(threshold, std::memory_order_relaxed);
    m_LoggingEnabled.store(true, std::memory_order_release);
}

// Callbacks stay registered, so a later start resumes with the same list.
void MemoryManager::StopLoggingAllocations()
{
    m_LoggingEnabled.store(false, std::memory_order_release);
}

void MemoryManager::ConsoleAllocationLogger(const char* operation, const void* p, size_t size, size_t total,
                                            const char* file, int line)
{
    printf_console("%s (%p): %11zu\tTotal: %.2fMB (%zu) in %s:%d\n", operation, p, size,
                   double(total) / (1024.0 * 1024.0), total, file != nullptr ? file : "", line);
}

// Operation, file and line are ignored because the deallocation paths pass a fixed name, null and
// 0.
void MemoryManager::ConsoleDeallocationLogger(const char*, const void* p, size_t size, size_t total,
                                              const char*, int)
{
    printf_console("Deallocate (%p): %11zu\tTotal: %.2fMB (%zu)\n", p, size,
                   double(total) / (1024.0 * 1024.0), total);
}
