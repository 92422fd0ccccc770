#include "Runtime/Threads/SimpleLock.h"

#include "Runtime/Logging/LogAssert.h"

SimpleLock::SimpleLock()
{
    m_Semaphore.Create();
}

SimpleLock::~SimpleLock()
{
    m_Semaphore.Destroy();
}

void SimpleLock::Lock()
{
    if (m_Count.fetch_add(1, std::memory_order_seq_cst) >= 1)
        m_Semaphore.WaitForSignal();
}

void SimpleLock::Unlock()
{
    // The sequentially consistent decrement is the full barrier that publishes the protected data.
    const int32_t previous = m_Count.fetch_sub(1, std::memory_order_seq_cst);
    if (previous > 1)
        m_Semaphore.Signal();
    else if (previous < 1)
    {
        // Unlocking a free lock would leave the next Lock thinking it must wait forever.
        m_Count.fetch_add(1, std::memory_order_seq_cst);
        AssertString("SimpleLock::Unlock called on a lock that is not held");
    }
}
