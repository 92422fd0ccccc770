#pragma once
// A condition variable over the engine's Mutex: a thread holding the mutex waits until another thread
// notifies, and re-checks its condition then (wake-ups may also come without a notification).
#include <pthread.h>

#include "Runtime/Threads/Mutex.h"

class ConditionVariable
{
public:
    ConditionVariable();
    ~ConditionVariable();
    ConditionVariable(const ConditionVariable&) = delete;
    ConditionVariable& operator=(const ConditionVariable&) = delete;

    // The caller holds mutex exactly once (it is recursive; a nested hold would stay locked while
    // waiting). Releases it, waits, and holds it again on return.
    void Wait(Mutex& mutex);
    void NotifyOne();
    void NotifyAll();

private:
    pthread_cond_t m_Condition;
};
