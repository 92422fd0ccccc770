#pragma once
// How an injected host event reaches the player: one record per event, turned into an event of the
// SDL queue by TVHostDeliverEvent.
#include <cstdint>

#include "Platform/TVHost/TVHostControl.h"

struct TVHostEventRecord
{
    uint8_t m_Type = 0;       // 21 two-hand, 22 raw touch pad, 23 sensor
    uint8_t m_SensorKind = 0; // type 23
    void* m_Buffer1 = nullptr;
    void* m_Buffer2 = nullptr;
    int32_t m_TouchState = 0; // type 22
    uint16_t m_TouchX = 0;
    uint16_t m_TouchY = 0;
    TVHostHand m_Hands[2] = {}; // type 21
};

// True when the event queue took the event.
bool TVHostDeliverEvent(const TVHostEventRecord& record);
