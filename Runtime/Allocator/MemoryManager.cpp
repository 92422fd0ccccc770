/*
 * Builds the global memory manager, decides which allocator stands behind each label, and handles
 * the start and end of threads. The constructor puts every label on the fallback allocator; the
 * default allocators are then created inside that allocator's memory and the labels redirected to
 * them. Temporary memory follows when ThreadInitialize creates the TLS allocator and registers a
 * stack for the calling thread. After construction, the allocator list, the label table and the
 * custom slots are changed under m_Mutex, while lookups take no lock and rely on acquire loads.
 */
#include "Runtime/Allocator/MemoryManager.h"

#include <new>

#include "Runtime/Allocator/StackAllocator.h"
#include "Runtime/Allocator/TLSAllocator.h"
#include "Runtime/Allocator/ThreadsafeLinearAllocator.h"
#include "Runtime/Allocator/ZeltaDefaultAllocator.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Threads/ThreadLifetimeHooks.h"

namespace
{
// A plain unsigned char array is only guaranteed byte alignment, so alignas is needed before a
// MemoryManager may be constructed in it.
alignas(MemoryManager) unsigned char gMemoryManagerBuffer[sizeof(MemoryManager)];

void StartEngineThread(uint32_t temporaryMemorySize)
{
    GetMemoryManager().ThreadInitialize(temporaryMemorySize);
}

void ExitEngineThread()
{
    GetMemoryManager().ThreadCleanup();
}

// Runs during the initialisation of s_Manager, so nothing called from here may go through
// GetMemoryManager: re-entering that initialisation on the same thread is undefined behaviour. The
// set-up therefore uses the local pointer.
MemoryManager* CreateMemoryManager()
{
    MemoryManager* manager = new (gMemoryManagerBuffer) MemoryManager();
    manager->InitializeDefaultAllocators();
    // Every engine thread gets its temporary stack from here; the threads themselves know nothing
    // of the memory manager.
    SetThreadLifetimeHooks({&StartEngineThread, &ExitEngineThread});
    return manager;
}

// 0x40000 is 262,144 bytes (256 KiB), so 64 blocks of this size come to 16 MiB.
constexpr size_t kTempJobBlockSize = 0x40000;
constexpr int kTempJobMaxBlocks = 64;
} // namespace

MemoryManager& GetMemoryManager()
{
    // A function-local static: its guard does not allocate, and the construction above allocates
    // only from the C heap, so this is safe from the first operator new of static initialisation.
    static MemoryManager* const s_Manager = CreateMemoryManager();
    return *s_Manager;
}

// Defined by GlobalNewDelete.cpp; a weak reference stays null in binaries that do not link it.
extern "C" const bool gZeltaGlobalNewDeleteReplaced __attribute__((weak));

bool IsGlobalNewDeleteReplaced()
{
    // Only the address is tested. The value must not be read here, since an unresolved weak symbol
    // has a null address.
    return &gZeltaGlobalNewDeleteReplaced != nullptr;
}

// Leaves the manager usable before any default allocator exists: every label starts on the
// fallback allocator. Relaxed stores are enough because no other thread can reach the object until
// its construction has been published.
MemoryManager::MemoryManager()
    : m_FallbackAllocator(kFallbackPoolSize, "ALLOC_FALLBACK"), m_Allocators(), m_NumAllocators(0),
      m_TLSAllocator(nullptr), m_FirstFreeCustomSlot(0), m_DefaultAllocatorsInitialized(false),
      m_MainThreadAllocatorsInitialized(false), m_LoggingEnabled(false), m_LoggingThreshold(0),
      m_TempAllocationsBeforeInitialization(0)
{
    for (LabelInfo& info : m_Labels)
    {
        info.allocator.store(&m_FallbackAllocator, std::memory_order_relaxed);
        info.largestAllocation.store(0, std::memory_order_relaxed);
    }
    for (int i = 0; i < kMaxCustomAllocators; ++i)
    {
        m_CustomSlots[i].allocator.store(nullptr, std::memory_order_relaxed);
        // Chains the free slots by index: 0 leads to 1, and so on up to 511, whose -1 ends the
        // list.
        m_CustomSlots[i].nextFree = i + 1 < kMaxCustomAllocators ? i + 1 : -1;
    }
    for (CallbackList* list : {&m_AllocationLogCallbacks, &m_DeallocationLogCallbacks})
    {
        for (auto& callback : list->callbacks)
            callback.store(nullptr, std::memory_order_relaxed);
        list->count.store(0, std::memory_order_relaxed);
    }
    AddCallback(m_AllocationLogCallbacks, &ConsoleAllocationLogger);
    AddCallback(m_DeallocationLogCallbacks, &ConsoleDeallocationLogger);
}

MemoryManager::~MemoryManager()
{
    // Only instances other than the global one are destroyed (tests); the global one outlives
    // everything. Owned allocators go in reverse order of creation.
    for (int i = GetAllocatorCount() - 1; i >= 0; --i)
    {
        // The object was placed in memory from m_FallbackAllocator, so destruction and release are
        // separate steps. The fallback allocator is a member and is destroyed only after this body
        // has finished.
        m_Allocators[i]->~BaseAllocator();
        m_FallbackAllocator.Deallocate(m_Allocators[i]);
    }
}

// Creates an allocator in fallback memory and appends it to the owned list. The caller must hold
// m_Mutex, because the index is read and advanced in separate steps. Returns null when all 16
// places are taken or the fallback allocator has no memory.
template <class T, class... Args>
T* MemoryManager::CreateOwnedAllocator(Args... args)
{
    const int index = m_NumAllocators.load(std::memory_order_relaxed);
    if (index == kMaxAllocators)
        return nullptr;
    void* memory = m_FallbackAllocator.Allocate(sizeof(T), alignof(T) < 16 ? 16 : alignof(T));
    if (memory == nullptr)
        return nullptr;
    T* allocator = new (memory) T(args...);
    m_Allocators[index] = allocator;
    // The count is raised only after the entry is written. The release store pairs with the
    // acquire load in GetAllocatorCount, so a reader without the lock that sees the new count also
    // sees the finished allocator.
    m_NumAllocators.store(index + 1, std::memory_order_release);
    return allocator;
}

// Creates the default allocators and points the labels at them. A second call finds the
// initialised flag set under the lock and does nothing.
void MemoryManager::InitializeDefaultAllocators()
{
    Mutex::AutoLock lock(m_Mutex);
    if (IsInitialized())
        return;
    BaseAllocator* defaultAllocator = CreateOwnedAllocator<ZeltaDefaultAllocator>("ALLOC_DEFAULT");
    BaseAllocator* tempJob = CreateOwnedAllocator<ThreadsafeLinearAllocator>(
        kTempJobBlockSize, kTempJobMaxBlocks, "ALLOC_TEMP_JOB");
    BaseAllocator* gameObject = CreateOwnedAllocator<ZeltaDefaultAllocator>("ALLOC_GAMEOBJECT");
    BaseAllocator* gfx = CreateOwnedAllocator<ZeltaDefaultAllocator>("ALLOC_GFX");
    BaseAllocator* profiler = CreateOwnedAllocator<ZeltaDefaultAllocator>("ALLOC_PROFILER");

    // Every label first gets the default allocator, and the stores below override the exceptions,
    // so this loop has to come first.
    for (int id = 0; id < kMemLabelCount; ++id)
        m_Labels[id].allocator.store(defaultAllocator, std::memory_order_relaxed);
    // Temporary memory has no allocator in the table until InitializeMainThreadAllocators puts the
    // TLS allocator here.
    m_Labels[kMemTempAllocId].allocator.store(nullptr, std::memory_order_relaxed);
    m_Labels[kMemTempJobAllocId].allocator.store(tempJob, std::memory_order_relaxed);
    m_Labels[kMemBaseObjectId].allocator.store(gameObject, std::memory_order_relaxed);
    for (int id : {13, 14, 15, 16, 17, 19})
        m_Labels[id].allocator.store(gfx, std::memory_order_relaxed);
    for (int id : {57, 58, 59})
        m_Labels[id].allocator.store(profiler, std::memory_order_relaxed);
    // Set last: a thread that reads true through IsInitialized also sees the relaxed label stores
    // above.
    m_DefaultAllocatorsInitialized.store(true, std::memory_order_release);
}

void MemoryManager::InitializeMainThreadAllocators()
{
    Mutex::AutoLock lock(m_Mutex);
    // A relaxed load is enough, as m_TLSAllocator is written only under m_Mutex. ThreadCleanup may
    // reset it to null, after which a new call creates the allocator again.
    if (m_TLSAllocator.load(std::memory_order_relaxed) != nullptr)
        return;
    TLSAllocator* tls = CreateOwnedAllocator<TLSAllocator>("ALLOC_TEMP_THREAD");
    m_Labels[kMemTempAllocId].allocator.store(tls, std::memory_order_release);
    m_TLSAllocator.store(tls, std::memory_order_release);
    m_MainThreadAllocatorsInitialized.store(true, std::memory_order_release);
}

size_t MemoryManager::GetTemporaryAllocationsBeforeInitialization() const
{
    return m_TempAllocationsBeforeInitialization.load(std::memory_order_relaxed);
}

// The temporary label is answered from m_TLSAllocator instead of the label table, so the result is
// null while there is no TLS allocator, even if the table entry names the fallback allocator.
BaseAllocator* MemoryManager::GetAllocator(MemLabelRef label) const
{
    if (label.identifier == kMemTempAllocId)
        return GetTLSAllocator();
    return GetAllocatorById(label.identifier);
}

// Finds the owner of a block whose label is unknown by asking the allocators one after another, so
// it costs far more than a lookup by label. Null means that none of them claims p.
BaseAllocator* MemoryManager::GetAllocatorContainingPtr(const void* p) const
{
    if (p == nullptr)
        return nullptr;
    const int count = GetAllocatorCount();
    for (int i = 0; i < count; ++i)
    {
        if (m_Allocators[i]->Contains(p))
            return m_Allocators[i];
    }
    if (m_FallbackAllocator.Contains(p))
        return const_cast<DynamicHeapAllocator*>(&m_FallbackAllocator);
    // All slots are visited, because removals can leave empty ones between those in use.
    for (const CustomSlot& slot : m_CustomSlots)
    {
        BaseAllocator* allocator = slot.allocator.load(std::memory_order_acquire);
        if (allocator != nullptr && allocator->Contains(p))
            return allocator;
    }
    TLSAllocator* tls = GetTLSAllocator();
    if (tls != nullptr && tls->Contains(p))
        return tls;
    return nullptr;
}

MemLabelId MemoryManager::AddCustomAllocator(BaseAllocator* allocator)
{
    Mutex::AutoLock lock(m_Mutex);
    if (allocator == nullptr || m_FirstFreeCustomSlot < 0)
    {
        ErrorString("Could not add a custom allocator: all custom allocator slots are in use");
        return {MemLabelIdentifier(-1), nullptr};
    }
    // Takes the head of the free list. Slot 3, for example, yields identifier 129 + 3 = 132, and
    // GetCustomAllocator subtracts 129 to get back to the slot.
    const int slot = m_FirstFreeCustomSlot;
    m_FirstFreeCustomSlot = m_CustomSlots[slot].nextFree;
    m_CustomSlots[slot].allocator.store(allocator, std::memory_order_release);
    return {MemLabelIdentifier(kMemFirstCustomLabelId + slot), nullptr};
}

BaseAllocator* MemoryManager::GetCustomAllocator(MemLabelRef label) const
{
    const int slot = label.identifier - kMemFirstCustomLabelId;
    if (slot < 0 || slot >= kMaxCustomAllocators)
        return nullptr;
    return m_CustomSlots[slot].allocator.load(std::memory_order_acquire);
}

void MemoryManager::RemoveCustomAllocator(MemLabelRef label)
{
    const int slot = label.identifier - kMemFirstCustomLabelId;
    if (slot < 0 || slot >= kMaxCustomAllocators)
        return;
    Mutex::AutoLock lock(m_Mutex);
    if (m_CustomSlots[slot].allocator.load(std::memory_order_relaxed) == nullptr)
        return; // removing twice must not put the slot on the free list twice
    m_CustomSlots[slot].allocator.store(nullptr, std::memory_order_release);
    // The slot goes to the head of the free list, so it is the next one handed out. After label
    // 132 is removed, the next AddCustomAllocator returns 132 again, and an old copy of the label
    // then names the new allocator.
    m_CustomSlots[slot].nextFree = m_FirstFreeCustomSlot;
    m_FirstFreeCustomSlot = slot;
}

BaseAllocator* MemoryManager::GetAllocatorAtIndex(int index) const
{
    return index >= 0 && index < GetAllocatorCount() ? m_Allocators[index] : nullptr;
}

const char* MemoryManager::GetAllocatorName(int index) const
{
    BaseAllocator* allocator = GetAllocatorAtIndex(index);
    return allocator != nullptr ? allocator->GetName() : "Custom";
}

size_t MemoryManager::GetTotalAllocatedMemory() const
{
    size_t total = m_FallbackAllocator.GetAllocatedMemorySize();
    for (int i = 0; i < GetAllocatorCount(); ++i)
        total += m_Allocators[i]->GetAllocatedMemorySize();
    return total;
}

size_t MemoryManager::GetTotalReservedMemory() const
{
    size_t total = m_FallbackAllocator.GetReservedMemorySize();
    for (int i = 0; i < GetAllocatorCount(); ++i)
        total += m_Allocators[i]->GetReservedMemorySize();
    return total;
}

size_t MemoryManager::GetTotalUnusedReservedMemory() const
{
    const size_t reserved = GetTotalReservedMemory();
    const size_t allocated = GetTotalAllocatedMemory();
    // The two totals are gathered one after the other while other threads may allocate, so
    // allocated can exceed reserved. The test keeps the unsigned subtraction from wrapping to a
    // huge figure.
    return reserved > allocated ? reserved - allocated : 0;
}

// Statistics exist only for the engine's own labels, 0 to 128. Custom labels and the invalid -1
// report 0 here and in the two getters below.
size_t MemoryManager::GetAllocatedMemory(MemLabelRef label) const
{
    const int id = label.identifier;
    return id >= 0 && id < kMemLabelCount ? m_LabelStatistics.GetBytes(id) : 0;
}

size_t MemoryManager::GetAllocCount(MemLabelRef label) const
{
    const int id = label.identifier;
    return id >= 0 && id < kMemLabelCount ? m_LabelStatistics.GetCount(id) : 0;
}

size_t MemoryManager::GetLargestAlloc(MemLabelRef label) const
{
    const int id = label.identifier;
    return id >= 0 && id < kMemLabelCount ? m_Labels[id].largestAllocation.load(std::memory_order_relaxed)
                                          : 0;
}

// Gives the calling thread its temporary stack, creating the TLS allocator first if there is none.
// A thread that already has a stack keeps it, so repeated calls do not replace it or change its
// size.
void MemoryManager::ThreadInitialize(size_t temporaryStackSize)
{
    if (CurrentThread::IsMainThread() || GetTLSAllocator() == nullptr)
        InitializeMainThreadAllocators();
    TLSAllocator* tls = GetTLSAllocator();
    if (tls == nullptr || tls->GetThreadAllocator() != nullptr)
        return;
    if (tls->GetRegisteredThreadCount() >= TLSAllocator::kMaxThreads)
        return; // this thread's temporary memory goes to the overflow label
    // The stack is told which label to use for overflow: the temporary job label on the main
    // thread, the overflow label on others.
    const MemLabelId overflow = CurrentThread::IsMainThread() ? kMemTempJobAlloc : kMemTempOverflow;
    StackAllocator* stack =
        ZELTA_NEW(StackAllocator, kMemManager)(temporaryStackSize, overflow, "ALLOC_TEMP_THREAD");
    // Registration can still fail after the count check above, since this function holds no lock
    // between the two. The stack is then unused and must be freed here.
    if (!tls->RegisterThreadAllocator(stack))
        ZELTA_DELETE(stack, kMemManager);
}

// Lets each owned allocator release what it keeps for the calling thread. On the main thread it
// then also takes down the allocators that are no longer in use, so it should be the last engine
// thread to call this.
void MemoryManager::ThreadCleanup()
{
    const int count = GetAllocatorCount();
    for (int i = 0; i < count; ++i)
        m_Allocators[i]->ThreadCleanup();
    if (!CurrentThread::IsMainThread())
        return;
    Mutex::AutoLock lock(m_Mutex);
    // The labels are redirected before anything is destroyed, so that a later lookup by label
    // finds the fallback allocator and not a dead one.
    for (LabelInfo& info : m_Labels)
        info.allocator.store(&m_FallbackAllocator, std::memory_order_release);
    // An allocator that still owns blocks (or, for the TLS allocator, threads) stays alive and
    // listed: destroying it would turn every later free of those blocks into heap corruption.
    int kept = 0;
    // Compacts the list in place: kept never exceeds i, so no entry is overwritten before it has
    // been read. If only entries 1 and 4 are busy, they move to 0 and 1 and the count becomes 2.
    for (int i = 0; i < count; ++i)
    {
        BaseAllocator* allocator = m_Allocators[i];
        const bool isTLS = allocator == GetTLSAllocator();
        const bool busy = allocator->GetNumberOfAllocations() != 0 ||
                          (isTLS && static_cast<TLSAllocator*>(allocator)->GetRegisteredThreadCount() != 0);
        if (busy)
        {
            m_Allocators[kept++] = allocator;
            continue;
        }
        // The pointer is cleared before the destructor runs, so that GetTLSAllocator stops
        // returning the object. A later ThreadInitialize can then create a new one.
        if (isTLS)
        {
            m_TLSAllocator.store(nullptr, std::memory_order_release);
            m_MainThreadAllocatorsInitialized.store(false, std::memory_order_release);
        }
        allocator->~BaseAllocator();
        m_FallbackAllocator.Deallocate(allocator);
    }
    m_NumAllocators.store(kept, std::memory_order_release);
}

void MemoryManager::FrameMaintenance(bool cleanup)
{
    const int count = GetAllocatorCount();
    for (int i = 0; i < count; ++i)
        m_Allocators[i]->FrameMaintenance(cleanup);
}

void MemoryManager::ThreadTempAllocFrameMaintenance()
{
    TLSAllocator* tls = GetTLSAllocator();
    if (tls != nullptr)
        tls->FrameMaintenance(false);
}

size_t MemoryManager::GetTempAllocatorSize() const
{
    TLSAllocator* tls = GetTLSAllocator();
    StackAllocator* stack = tls != nullptr ? tls->GetThreadAllocator() : nullptr;
    return stack != nullptr ? stack->GetBlockSize() : 0;
}

// Does nothing for a thread without a temporary stack, and applies no minimum, unlike
// SetTempAllocatorRequestedSize.
void MemoryManager::SetTempAllocatorSize(size_t size)
{
    TLSAllocator* tls = GetTLSAllocator();
    StackAllocator* stack = tls != nullptr ? tls->GetThreadAllocator() : nullptr;
    if (stack != nullptr)
        stack->SetRequestedSize(size);
}

// Returns true only when the request was passed to the calling thread's stack. A size below 1 MiB,
// or a thread without a stack, gives false and leaves everything unchanged.
bool MemoryManager::SetTempAllocatorRequestedSize(size_t size)
{
    if (size < kMinTempAllocatorSize)
    {
        WarningString("The temporary allocator size must be at least 1 MiB; the request was ignored");
        return false;
    }
    TLSAllocator* tls = GetTLSAllocator();
    StackAllocator* stack = tls != nullptr ? tls->GetThreadAllocator() : nullptr;
    if (stack == nullptr)
        return false;
    stack->SetRequestedSize(size);
    return true;
}

// Gives the calling thread a 1 MiB temporary stack and, through GetMemoryManager, creates the
// manager if nothing has used it yet.
void MemoryManager::StaticInitialize()
{
    GetMemoryManager().ThreadInitialize(kMainThreadTempAllocatorSize);
}

// Runs the clean-up for the calling thread; the shared allocators are taken down only if that is
// the main thread. The manager object itself stays usable through its fallback allocator.
void MemoryManager::StaticDestroy()
{
    GetMemoryManager().ThreadCleanup();
}
