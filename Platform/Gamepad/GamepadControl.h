#pragma once
// In-process control of the gamepad client library for tests: plug devices into slots and inject
// their events. Exported by libSefClientGamepad.so itself, so a test that links the library shares
// its devices with a player that opens it by name.
#include <stdint.h>

#ifdef __cplusplus
extern "C"
{
#endif

    struct GamepadAxisRange
    {
        int32_t code; // 0..30
        int32_t minimum;
        int32_t maximum;
    };

    // Plugs a device into an empty slot (0..2); null ranges give axes 0..5 the range -32768..32767.
    // False when the slot is taken, out of range, or the identifier or name does not fit.
    int GamepadControl_PlugIn(int slot, const char* id, const char* name,
                              const struct GamepadAxisRange* ranges, int rangeCount);
    // Unplugs the device: its readers return kGamepadReadClosed and pending events are dropped.
    int GamepadControl_Unplug(int slot);
    // Queues an event for the slot's device; false when the slot is empty or the queue (256 events) is full.
    int GamepadControl_InjectButton(int slot, int code, int pressed);
    int GamepadControl_InjectAxis(int slot, int code, int32_t value);
    // Unplugs everything and forgets the callback.
    void GamepadControl_Reset(void);
    // Handles opened and not yet closed.
    int GamepadControl_GetOpenHandleCount(void);

#ifdef __cplusplus
}
#endif
