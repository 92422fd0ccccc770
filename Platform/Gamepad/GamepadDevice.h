#pragma once
// A handle on the device plugged into a slot. Reads wait on the slot and end when the handle is
// closed or the device it was opened on is unplugged, so reader threads can always be joined.
#include <cstdint>

#include "Platform/Gamepad/GamepadClient.h"
#include "Platform/Gamepad/GamepadSlot.h"

class GamepadDevice : public IGamepadDevice
{
public:
    GamepadDevice(GamepadSlot& slot, uint64_t generation) : m_Slot(slot), m_Generation(generation) {}
    ~GamepadDevice() override = default;

    bool GetAxisRange(int code, int32_t* minimum, int32_t* maximum) override;
    int ReadEvent(GamepadEvent* event, int timeoutMs) override;

    // Marks the handle closed, wakes its readers and returns once none is left inside ReadEvent.
    void CloseAndWaitForReaders();

private:
    // Expects the slot's mutex to be held.
    bool IsGone() const { return m_Closed || m_Slot.m_Generation != m_Generation || !m_Slot.m_Plugged; }

    GamepadSlot& m_Slot;
    const uint64_t m_Generation;
    bool m_Closed = false;
    int m_Readers = 0;
};
