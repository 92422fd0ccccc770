/*
 * Keeps events in a fixed ring of SDL_MAXEVENTS slots, where m_Head is the oldest record and
 * m_Count the number held. Push writes behind the newest record, Pop advances the head, and
 * SetState flips a type's ignore flag, which Push consults. One mutex guards the ring and the
 * flags together.
 */
#include "Platform/SDL/Events/EventQueue.h"

#include "Platform/SDL/Core/SDLError.h"

#include <string.h>

EventQueue::EventQueue()
{
    memset(m_Ignored, 0, sizeof(m_Ignored));
}

EventQueue& EventQueue::Get()
{
    static EventQueue s_Queue;
    return s_Queue;
}

int EventQueue::Push(const SDL_Event& event)
{
    if (event.type == SDL_NOEVENT || event.type >= SDL_NUMEVENTS)
    {
        SDLSetError("SDL_PushEvent: event type %u is out of range", event.type);
        return -1;
    }
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (m_Ignored[event.type])
        return 0;
    if (m_Count == SDL_MAXEVENTS)
    {
        SDLSetError("SDL_PushEvent: the event queue is full (%d events)", SDL_MAXEVENTS);
        return -1;
    }
    // The tail slot wraps: with m_Head 126 and m_Count 3 the record goes to slot 129 % 128 = 1.
    m_Records[(m_Head + m_Count) % SDL_MAXEVENTS] = event;
    ++m_Count;
    return 0;
}

bool EventQueue::Pop(SDL_Event* out)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (m_Count == 0)
        return false;
    if (out == nullptr)
        return true;
    *out = m_Records[m_Head];
    m_Head = (m_Head + 1) % SDL_MAXEVENTS;
    --m_Count;
    return true;
}

uint8_t EventQueue::SetState(uint8_t type, int state)
{
    if (type >= SDL_NUMEVENTS)
        return SDL_IGNORE;
    std::lock_guard<std::mutex> lock(m_Mutex);
    const uint8_t previous = m_Ignored[type] ? SDL_IGNORE : SDL_ENABLE;
    if (state == SDL_IGNORE)
    {
        // Flag and purge share one lock, so no push can slip a record of this type in between.
        m_Ignored[type] = true;
        PurgeType(type);
    }
    else if (state == SDL_ENABLE)
        m_Ignored[type] = false;
    return previous;
}

// The caller must hold m_Mutex, which is not recursive. kept never exceeds i, so a write cannot
// overwrite a record still to be read.
void EventQueue::PurgeType(uint8_t type)
{
    // Compacts in place, keeping the order of the records that stay.
    int kept = 0;
    for (int i = 0; i < m_Count; ++i)
    {
        const SDL_Event& record = m_Records[(m_Head + i) % SDL_MAXEVENTS];
        if (record.type != type)
            m_Records[(m_Head + kept++) % SDL_MAXEVENTS] = record;
    }
    m_Count = kept;
}

int EventQueue::Count()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Count;
}

void EventQueue::Reset()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Head = 0;
    m_Count = 0;
    memset(m_Ignored, 0, sizeof(m_Ignored));
}
