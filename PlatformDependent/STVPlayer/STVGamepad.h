#pragma once
// The gamepads, read through the platform's gamepad client library ("libSefClientGamepad.so", opened
// at run time). Each of the three slots has a reader thread while a device is connected; it stores
// button and axis changes under the slot's mutex, and the main thread applies them to the input
// manager once per input pass.
#include <atomic>
#include <cstdint>

#include "Platform/Gamepad/GamepadClient.h"
#include "PlatformDependent/STVPlayer/STVInput.h"
#include "Runtime/Core/ZeltaStr.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Thread.h"

class InputManager;

class STVGamepad
{
public:
    static constexpr int kSlotCount = 3;
    static constexpr int kButtonCount = 20;
    static constexpr int kAxisCount = 28;
    // A reader waits this long for an event before it looks at its running flag again, so stopping
    // a reader never waits on the device.
    static constexpr int kReadTimeoutMs = 20;

    // Device code -> engine index; -1 for codes that are ignored.
    static int MapButton(int code);
    static int MapAxis(int code);

    struct GamepadThread
    {
        int m_Index = 0;
        IGamepadDevice* m_Device = nullptr;
        ZeltaStr m_Name;
        std::atomic<bool> m_Running{false};
        Thread m_Thread;
        Mutex m_Mutex;
        bool m_Buttons[kButtonCount] = {};
        float m_Axes[kAxisCount] = {};
        // Per device axis code: value = offset + raw * scale maps the reported range onto -1..1.
        float m_Scale[kAxisCount] = {};
        float m_Offset[kAxisCount] = {};
        uint32_t m_ButtonChanged = 0;
        uint32_t m_AxisChanged = 0;
    };

    // Opens the library; without it (logged) the reader has no devices.
    STVGamepad();
    ~STVGamepad();
    STVGamepad(const STVGamepad&) = delete;
    STVGamepad& operator=(const STVGamepad&) = delete;

    bool HasLibrary() const { return m_Manager != nullptr; }

    // Main thread: rescans when a device came or went, then applies every slot's changes. Slot s is
    // joystick (offset + s).
    void Update(InputManager& input, int offset);
    // The names of the slots with a running reader, in slot order.
    void GetJoystickNames(JoystickNameList& names) const;
    bool IsSlotRunning(int slot) const;

    // The scale and offset that map the range (r1, r2) onto -1..1; false for an empty range.
    static bool ComputeAxisMapping(int32_t r1, int32_t r2, float& scale, float& offset);

private:
    static void OnConnectionChanged(int slot, int connected, void* userData);
    static void* ReaderMain(void* userData);

    void Rescan(InputManager& input, int offset);
    void RescanSlot(GamepadThread& slot);
    void UpdateAnyJoystickButtons(InputManager& input, uint32_t changed);
    void StopSlot(GamepadThread& slot);

    void* m_Library = nullptr;
    IGamepadManager* m_Manager = nullptr;
    GamepadDestroyFunction m_Destroy = nullptr;
    std::atomic<bool> m_RescanNeeded{true};
    GamepadThread m_Slots[kSlotCount];
};

// The reader created by InputInit, or null.
STVGamepad* GetSTVGamepad();
