/*
 * Each lock or unlock computes a new state word from the old one and installs it with a
 * compare-exchange, retrying when another thread changed the word first. The replaced value then
 * decides whether the thread sleeps on a semaphore or wakes others. A woken thread does not touch
 * the word again, since its hold was already counted by itself or by the unlocking writer.
 */
#include "Runtime/Threads/ReadWriteLock.h"

#include <sched.h>

#include "Runtime/Logging/LogAssert.h"

using namespace ReadWriteLockState;

namespace
{
// A full field cannot take one more count without spilling into its neighbour; the caller reports it
// once and then waits for room instead of corrupting the word.
void WaitForRoom(bool& reported, const char* message)
{
    if (!reported)
    {
        AssertString(message);
        reported = true;
    }
    sched_yield();
}
} // namespace

ReadWriteLock::ReadWriteLock()
{
    m_ReaderSemaphore.Create();
    m_WriterSemaphore.Create();
}

ReadWriteLock::~ReadWriteLock()
{
    m_ReaderSemaphore.Destroy();
    m_WriterSemaphore.Destroy();
}

void ReadWriteLock::ReadLock()
{
    bool reported = false;
    uint32_t old = m_State.load();
    uint32_t updated;
    for (;;)
    {
        const uint32_t readers = Readers(old);
        const uint32_t waiting = WaitingReaders(old);
        const int32_t writers = Writers(old);
        if (writers > 0)
        {
            if (waiting >= kMaxWaitingReaders)
            {
                WaitForRoom(reported, "ReadWriteLock: more than 2047 readers waiting");
                old = m_State.load();
                continue;
            }
            updated = Pack(readers, waiting + 1, writers);
        }
        else
        {
            if (readers >= kMaxReaders)
            {
                WaitForRoom(reported, "ReadWriteLock: more than 2047 readers holding the lock");
                old = m_State.load();
                continue;
            }
            updated = Pack(readers + 1, waiting, writers);
        }
        if (m_State.compare_exchange_weak(old, updated))
            break;
    }
    // After a successful exchange old still holds the replaced word, so a writer in it means this
    // thread was counted as waiting. A signal sent before the wait starts is kept by the
    // semaphore.
    if (Writers(old) > 0)
        m_ReaderSemaphore.WaitForSignal();
}

void ReadWriteLock::ReadUnlock()
{
    uint32_t old = m_State.load();
    uint32_t updated;
    do
    {
        if (Readers(old) == 0)
        {
            AssertString("ReadWriteLock::ReadUnlock called without a reader holding the lock");
            return;
        }
        updated = Pack(Readers(old) - 1, WaitingReaders(old), Writers(old));
    } while (!m_State.compare_exchange_weak(old, updated));
    // Only the last reader out wakes a writer, and just one, as the others stay counted and
    // queued.
    if (Readers(old) == 1 && Writers(old) > 0)
        m_WriterSemaphore.Signal();
}

void ReadWriteLock::WriteLock()
{
    bool reported = false;
    uint32_t old = m_State.load();
    uint32_t updated;
    for (;;)
    {
        // One more than 511 would set the field's sign bit and read back as -512, so the count
        // must stop here.
        if (Writers(old) >= kMaxWriters)
        {
            WaitForRoom(reported, "ReadWriteLock: more than 511 writers holding or waiting");
            old = m_State.load();
            continue;
        }
        updated = Pack(Readers(old), WaitingReaders(old), Writers(old) + 1);
        if (m_State.compare_exchange_weak(old, updated))
            break;
    }
    if (Readers(old) > 0 || Writers(old) > 0)
        m_WriterSemaphore.WaitForSignal();
}

void ReadWriteLock::WriteUnlock()
{
    uint32_t old = m_State.load();
    uint32_t updated;
    uint32_t released;
    do
    {
        if (Writers(old) <= 0)
        {
            AssertString("ReadWriteLock::WriteUnlock called without a writer holding the lock");
            return;
        }
        // Waiting readers become holders in the same exchange that drops this writer, so they go
        // ahead of queued writers. With 3 readers waiting and 2 writers counted, the word becomes
        // 3 readers, 0 waiting, 1 writer; the last of those readers to unlock then wakes that
        // writer.
        released = WaitingReaders(old);
        const uint32_t readers = released > 0 ? released : Readers(old);
        updated = Pack(readers, 0, Writers(old) - 1);
    } while (!m_State.compare_exchange_weak(old, updated));

    if (released > 0)
    {
        for (uint32_t i = 0; i < released; ++i)
            m_ReaderSemaphore.Signal();
    }
    else if (Writers(old) > 1)
        m_WriterSemaphore.Signal();
}
