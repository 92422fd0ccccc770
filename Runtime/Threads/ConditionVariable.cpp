/*
 * Forwards each operation to the matching pthread call; Wait passes the Mutex's native handle so
 * that unlocking and going to sleep are one atomic step.
 */
#include "Runtime/Threads/ConditionVariable.h"

ConditionVariable::ConditionVariable()
{
    pthread_cond_init(&m_Condition, nullptr);
}

ConditionVariable::~ConditionVariable()
{
    pthread_cond_destroy(&m_Condition);
}

void ConditionVariable::Wait(Mutex& mutex)
{
    pthread_cond_wait(&m_Condition, &mutex.m_Mutex);
}

void ConditionVariable::NotifyOne()
{
    pthread_cond_signal(&m_Condition);
}

void ConditionVariable::NotifyAll()
{
    pthread_cond_broadcast(&m_Condition);
}
