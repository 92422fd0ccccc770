#include "Runtime/Allocator/TLSAllocator.h"

#include <pthread.h>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Allocator/StackAllocator.h"
#include "Runtime/Logging/LogAssert.h"

std::atomic<int> TLSAllocator::s_Instances{0};
thread_local StackAllocator* TLSAllocator::t_Stack = nullptr;
thread_local const TLSAllocator* TLSAllocator::t_Owner = nullptr;

namespace
{
// A registered stack's state lives in its thread's t_ThreadTempStack, and other threads read its
// figures through the table: a thread that ends without ThreadCleanup would leave them reading
// memory that is gone. This key's destructor unregisters such a thread on its way out.
pthread_key_t gThreadExitKey;

void UnregisterEndingThread(void* allocator)
{
    static_cast<TLSAllocator*>(allocator)->ThreadCleanup();
}

bool ThreadExitKeyCreated()
{
    static const bool s_Created = pthread_key_create(&gThreadExitKey, &UnregisterEndingThread) == 0;
    return s_Created;
}

void WatchThreadExit(TLSAllocator* allocator)
{
    if (ThreadExitKeyCreated())
        pthread_setspecific(gThreadExitKey, allocator);
}
} // namespace

TLSAllocator::TLSAllocator(const char* name) : BaseAllocator(name), m_Table(), m_Count(0)
{
    // The thread-local slot is per instance here, so a second instance works; the message stays
    // because the engine is built around exactly one.
    if (s_Instances.fetch_add(1, std::memory_order_relaxed) != 0)
        ErrorString("Only one instance of the TLS allocator is allowed because of TLS implementation");
}

TLSAllocator::~TLSAllocator()
{
    Mutex::AutoLock lock(m_TableLock);
    for (int i = 0; i < m_Count; ++i)
    {
        // Only the calling thread's slots can be reached from here; other threads must have
        // cleaned up before the allocator goes.
        if (t_Stack == m_Table[i])
            Forget();
        ZELTA_DELETE(m_Table[i], kMemManager);
    }
    m_Count = 0;
    s_Instances.fetch_sub(1, std::memory_order_relaxed);
}

bool TLSAllocator::RegisterThreadAllocator(StackAllocator* allocator)
{
    // One stack allocator per thread, whichever instance holds it.
    if (allocator == nullptr || t_Stack != nullptr)
        return false;
    Mutex::AutoLock lock(m_TableLock);
    if (m_Count == kMaxThreads)
        return false;
    m_Table[m_Count++] = allocator;
    t_Stack = allocator;
    t_Owner = this;
    // The inline entry points serve the process-wide manager only; another manager's temporary
    // stacks are reached through that manager.
    if (GetMemoryManager().GetTLSAllocator() == this)
    {
        allocator->BindToThread();
        WatchThreadExit(this);
    }
    return true;
}

void TLSAllocator::Forget()
{
    if (t_Stack != nullptr)
        t_Stack->UnbindFromThread();
    t_Stack = nullptr;
    t_Owner = nullptr;
    if (ThreadExitKeyCreated())
        pthread_setspecific(gThreadExitKey, nullptr);
}

int TLSAllocator::GetRegisteredThreadCount() const
{
    Mutex::AutoLock lock(m_TableLock);
    return m_Count;
}

void TLSAllocator::ThreadInitialize(BaseAllocator* allocator)
{
    RegisterThreadAllocator(static_cast<StackAllocator*>(allocator));
}

void TLSAllocator::ThreadCleanup()
{
    StackAllocator* allocator = GetThreadAllocator();
    if (allocator == nullptr)
        return;
    Mutex::AutoLock lock(m_TableLock);
    Forget();
    for (int i = 0; i < m_Count; ++i)
    {
        if (m_Table[i] == allocator)
        {
            m_Table[i] = m_Table[--m_Count];
            break;
        }
    }
    // Deleted under the lock: other threads may be summing the counters.
    ZELTA_DELETE(allocator, kMemManager);
}

void* TLSAllocator::Allocate(size_t size, size_t align)
{
    StackAllocator* allocator = GetThreadAllocator();
    return allocator != nullptr ? allocator->Allocate(size, align) : nullptr;
}

void* TLSAllocator::Reallocate(void* p, size_t size, size_t align)
{
    StackAllocator* allocator = GetThreadAllocator();
    return allocator != nullptr ? allocator->Reallocate(p, size, align) : nullptr;
}

void TLSAllocator::Deallocate(void* p)
{
    StackAllocator* allocator = GetThreadAllocator();
    if (allocator != nullptr)
        allocator->Deallocate(p);
}

bool TLSAllocator::TryDeallocate(void* p)
{
    StackAllocator* allocator = GetThreadAllocator();
    return allocator != nullptr && allocator->TryDeallocate(p);
}

bool TLSAllocator::Contains(const void* p) const
{
    StackAllocator* allocator = GetThreadAllocator();
    return allocator != nullptr && allocator->Contains(p);
}

size_t TLSAllocator::GetPtrSize(const void* p) const
{
    StackAllocator* allocator = GetThreadAllocator();
    return allocator != nullptr ? allocator->GetPtrSize(p) : 0;
}

template <class Getter>
size_t TLSAllocator::Sum(Getter getter) const
{
    Mutex::AutoLock lock(m_TableLock);
    size_t total = 0;
    for (int i = 0; i < m_Count; ++i)
        total += getter(*m_Table[i]);
    return total;
}

size_t TLSAllocator::GetAllocatedMemorySize() const
{
    return Sum([](const StackAllocator& a) { return a.GetAllocatedMemorySize(); });
}

size_t TLSAllocator::GetReservedMemorySize() const
{
    return Sum([](const StackAllocator& a) { return a.GetReservedMemorySize(); });
}

size_t TLSAllocator::GetPeakAllocatedMemorySize() const
{
    return Sum([](const StackAllocator& a) { return a.GetPeakAllocatedMemorySize(); });
}

size_t TLSAllocator::GetBookKeepingMemorySize() const
{
    return Sum([](const StackAllocator& a) { return a.GetBookKeepingMemorySize(); });
}

size_t TLSAllocator::GetNumberOfAllocations() const
{
    return Sum([](const StackAllocator& a) { return a.GetNumberOfAllocations(); });
}

void TLSAllocator::FrameMaintenance(bool cleanup)
{
    StackAllocator* allocator = GetThreadAllocator();
    if (allocator != nullptr)
        allocator->FrameMaintenance(cleanup);
}
