/*
 * Forwards the C event calls to the process-wide EventQueue, and runs the registered pump before
 * each poll so that window input is already queued when Pop looks.
 */
#include "Platform/SDL/SDLEvents.h"

#include "Platform/SDL/Core/SDLError.h"
#include "Platform/SDL/Events/EventPump.h"
#include "Platform/SDL/Events/EventQueue.h"

#include <atomic>

namespace
{
std::atomic<EventPumpFunction> s_Pump{nullptr};
}

void SetEventPump(EventPumpFunction pump)
{
    s_Pump.store(pump);
}

void RunEventPump()
{
    // Loaded once into a local, since a second load could return null after another thread unhooks
    // the pump.
    if (EventPumpFunction pump = s_Pump.load())
        pump();
}

extern "C" int SDL_PollEvent(SDL_Event* event)
{
    RunEventPump();
    return EventQueue::Get().Pop(event) ? 1 : 0;
}

extern "C" int SDL_PushEvent(SDL_Event* event)
{
    if (event == nullptr)
    {
        SDLSetError("SDL_PushEvent: null event");
        return -1;
    }
    return EventQueue::Get().Push(*event);
}

extern "C" uint8_t SDL_EventState(uint8_t type, int state)
{
    return EventQueue::Get().SetState(type, state);
}
