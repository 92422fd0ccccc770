// The three entry points the player resolves by name.
#include "Platform/Gamepad/GamepadClient.h"

#include <atomic>

#include "Platform/Gamepad/GamepadJoystickDevices.h"
#include "Platform/Gamepad/GamepadManager.h"

namespace
{
std::atomic<bool> s_Created{false};
}

extern "C" bool Gamepad_Create(void)
{
    // Constructs the manager before the flag lets Gamepad_GetManager hand it out.
    GetGamepadManager();
    s_Created.store(true);
    StartJoystickDevices();
    return true;
}

extern "C" IGamepadManager* Gamepad_GetManager(void)
{
    return s_Created.load() ? &GetGamepadManager() : nullptr;
}

extern "C" void Gamepad_Destroy(void)
{
    // The exchange lets one caller through; a repeated or unmatched destroy does nothing.
    if (!s_Created.exchange(false))
        return;
    // Stopped while the callback is still registered, so the joysticks' unplugs are reported.
    StopJoystickDevices();
    GamepadManager& manager = GetGamepadManager();
    manager.SetConnectionCallback(nullptr, nullptr);
    manager.CloseAllDevices();
}
