#pragma once
// A bounded FIFO of event records with a per-type ignore switch, shared by every thread of the process.
#include "Platform/SDL/SDLEvents.h"

#include <mutex>

class EventQueue
{
public:
    EventQueue();

    // 0 when queued or dropped as ignored, -1 when full or the type is out of range.
    int Push(const SDL_Event& event);
    // Moves the oldest record into *out (when out is non-null) and returns true; false when empty.
    bool Pop(SDL_Event* out);
    // Previous state of the type; SDL_IGNORE also purges queued records of that type.
    uint8_t SetState(uint8_t type, int state);
    int Count();
    // Empties the queue and enables every type.
    void Reset();

    static EventQueue& Get();

private:
    void PurgeType(uint8_t type);

    std::mutex m_Mutex;
    SDL_Event m_Records[SDL_MAXEVENTS];
    int m_Head = 0;
    int m_Count = 0;
    bool m_Ignored[SDL_NUMEVENTS];
};
