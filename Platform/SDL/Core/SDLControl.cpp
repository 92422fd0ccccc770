/*
 * Reports the event queue's current count to C callers.
 */
#include "Platform/SDL/ZeltaSDLControl.h"

#include "Platform/SDL/Events/EventQueue.h"

extern "C" int ZeltaSDL_GetQueuedEventCount(void)
{
    return EventQueue::Get().Count();
}
