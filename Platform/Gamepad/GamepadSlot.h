#pragma once
// One of the three device slots: the plugged device's description, axis ranges and pending events.
// A slot's generation changes with every plug and unplug, so handles opened on an earlier device see
// that it is gone.
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "Platform/Gamepad/GamepadClient.h"

struct GamepadSlot
{
    static constexpr int kAxisCodeCount = 31;
    static constexpr int kQueueCapacity = 256;

    std::mutex m_Mutex;
    std::condition_variable m_Changed; // an event arrived, the device went away, or a handle closed
    bool m_Plugged = false;
    uint64_t m_Generation = 0;
    GamepadDeviceInfo m_Info = {};
    bool m_HasAxis[kAxisCodeCount] = {};
    int32_t m_AxisMin[kAxisCodeCount] = {};
    int32_t m_AxisMax[kAxisCodeCount] = {};
    GamepadEvent m_Queue[kQueueCapacity] = {};
    int m_QueueHead = 0;
    int m_QueueCount = 0;

    // All of these expect m_Mutex to be held.
    bool Push(const GamepadEvent& event);
    bool Pop(GamepadEvent* event);
    void Clear();
};

// The library's slots, alive for the whole process.
GamepadSlot* GetGamepadSlots();
