#include "Platform/TVHost/TVHostDelivery.h"

#include "Platform/SDL/SDLEvents.h"

bool TVHostDeliverEvent(const TVHostEventRecord& record)
{
    SDL_Event event = {};
    event.type = record.m_Type;
    switch (record.m_Type)
    {
    case SDL_HOSTSENSOREVENT:
        // Pointer-sized fields: on 64-bit the buffers cannot travel as the 32-bit words of the TV.
        event.sensor.sensor = record.m_SensorKind;
        event.sensor.values = record.m_Buffer1;
        event.sensor.extra = record.m_Buffer2;
        break;
    case SDL_HOSTRAWTOUCHEVENT:
        event.rawTouch.state = record.m_TouchState;
        event.rawTouch.x = record.m_TouchX;
        event.rawTouch.y = record.m_TouchY;
        break;
    case SDL_HOSTTWOHANDEVENT:
        event.twoHand.firstValid = record.m_Hands[0].valid != 0 ? 1 : 0;
        event.twoHand.firstState = record.m_Hands[0].state;
        event.twoHand.firstX = record.m_Hands[0].x;
        event.twoHand.firstY = record.m_Hands[0].y;
        event.twoHand.secondValid = record.m_Hands[1].valid != 0 ? 1 : 0;
        event.twoHand.secondState = record.m_Hands[1].state;
        event.twoHand.secondX = record.m_Hands[1].x;
        event.twoHand.secondY = record.m_Hands[1].y;
        break;
    default:
        return false;
    }
    // An ignored type is accepted by the queue and dropped; the host must then take its buffers back.
    if (SDL_EventState(event.type, SDL_QUERY) == SDL_IGNORE)
        return false;
    return SDL_PushEvent(&event) == 0;
}
