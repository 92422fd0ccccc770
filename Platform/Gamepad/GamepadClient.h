#pragma once
// The gamepad client library "libSefClientGamepad.so". The player opens it at run time (dlopen with
// lazy binding) and resolves the three entry points below by name; everything else is reached
// through the device manager's virtual operations, so no other symbol needs to be resolved.
//
// Finding the library: it is built into <build>/lib/. A host that starts the player loads it first
// by full path (zelta-tvhost does, see its --gamepad-library option), after which dlopen of the bare
// name finds the loaded copy; otherwise the directory must be on LD_LIBRARY_PATH.
#include <stdint.h>

struct GamepadDeviceInfo
{
    char m_ID[256];   // identifies the device for OpenDevice; NUL-terminated
    char m_Name[128]; // shown to scripts as the joystick name; NUL-terminated
};

enum GamepadEventKind
{
    kGamepadEventButton = 1, // value 0 released, otherwise pressed
    kGamepadEventAxis = 2,   // value within the axis's range
};

struct GamepadEvent
{
    int32_t m_Kind;
    int32_t m_Code;
    int32_t m_Value;
};

enum GamepadReadResult
{
    kGamepadReadEvent = 1,   // *event holds the next event
    kGamepadReadTimeout = 0, // nothing arrived in time
    kGamepadReadClosed = -1, // the device was unplugged or closed: stop reading
};

class IGamepadDevice
{
public:
    // The range the device reports for axis code 0..30 (min, max); false for an axis it lacks.
    virtual bool GetAxisRange(int code, int32_t* minimum, int32_t* maximum) = 0;
    // The next event. timeoutMs < 0 waits until an event arrives or the device goes away; a reader
    // that stops on a flag of its own passes a timeout so that it notices the flag.
    virtual int ReadEvent(GamepadEvent* event, int timeoutMs) = 0;

protected:
    virtual ~IGamepadDevice() = default;
};

// Called on the thread that plugs or unplugs a device; must not call back into the library.
typedef void (*GamepadConnectionCallback)(int slot, int connected, void* userData);

class IGamepadManager
{
public:
    static constexpr int kSlotCount = 3;

    // The device in `slot` (0..2); false when the slot is empty or out of range.
    virtual bool GetDeviceInfo(int slot, GamepadDeviceInfo* info) = 0;
    // A handle on the connected device with this identifier, or null. Each handle is closed once.
    virtual IGamepadDevice* OpenDevice(const char* id) = 0;
    // Wakes readers of the handle, waits for them to leave, then frees it.
    virtual void CloseDevice(IGamepadDevice* device) = 0;
    // One callback at a time; registering replaces it, null unregisters.
    virtual void SetConnectionCallback(GamepadConnectionCallback callback, void* userData) = 0;

protected:
    virtual ~IGamepadManager() = default;
};

extern "C"
{
    // Starts the library; false on failure. Create and Destroy pair up.
    bool Gamepad_Create(void);
    // The device manager, null before Gamepad_Create.
    IGamepadManager* Gamepad_GetManager(void);
    // Closes every handle still open and stops the library.
    void Gamepad_Destroy(void);
}

typedef bool (*GamepadCreateFunction)(void);
typedef IGamepadManager* (*GamepadGetManagerFunction)(void);
typedef void (*GamepadDestroyFunction)(void);
