/*
 * Loads the gamepad library at run time, reads each opened device on a thread of its own and feeds
 * the changes to the InputManager. A reader translates raw codes and leaves values and change bits
 * in its slot under the slot's mutex; Update passes them on and clears the bits. The connection
 * callback merely raises a flag, and the next Update does the rescan, so devices are opened and
 * closed on the thread that calls Update or destroys the object. If loading fails at some step,
 * there is no manager and Update does nothing.
 */
#include "PlatformDependent/STVPlayer/STVGamepad.h"

#include <dlfcn.h>

#include "PlatformDependent/STVPlayer/STVInputState.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
const char kLibraryName[] = "libSefClientGamepad.so";

// Logs a missing symbol and returns null. The constructor resolves all three names before it tests
// them, so each missing one is reported.
void* Resolve(void* library, const char* name)
{
    void* symbol = dlsym(library, name);
    if (symbol == nullptr)
        printf_console("\n\nERROR: dlsym('%s') Failed.\n\n", name);
    return symbol;
}
} // namespace

// Translates a device's button code to the player's button index, or -1 outside the table. Code 6
// becomes button 10 and code 12 becomes button 6.
int STVGamepad::MapButton(int code)
{
    static const int kButtons[kButtonCount] = {0, 1, 2, 3, 4,  5,  10, 11, 12, 13,
                                               8, 9, 6, 7, 14, 15, 16, 17, 18, 19};
    return code >= 0 && code < kButtonCount ? kButtons[code] : -1;
}

// The same for axes: code 3 becomes axis 5. The result indexes the axis values, whereas scale and
// offset stay indexed by the raw code.
int STVGamepad::MapAxis(int code)
{
    static const int kAxes[kAxisCount] = {0,  1,  2, 5, 4,  3,  16, 17, 8, 9, 10, 11, 12, 13,
                                          14, 15, 6, 7, 18, 19, 0,  0,  0, 0, 0,  0,  0,  0};
    return code >= 0 && code < kAxisCount ? kAxes[code] : -1;
}

// Maps r1 to -1 and r2 to 1. A range of 0 to 255 gives scale 2/255 and offset -1; a reversed range
// of 100 to 0 gives scale -0.02 and offset 1, so raw 100 still yields -1. Equal ends return false
// and leave both outputs as they were.
bool STVGamepad::ComputeAxisMapping(int32_t r1, int32_t r2, float& scale, float& offset)
{
    // value = 2 (raw - r1) / (r2 - r1) - 1, worked out in double: int32 differences overflow in int.
    if (r1 == r2)
        return false;
    const double span = static_cast<double>(r2) - static_cast<double>(r1);
    scale = static_cast<float>(2.0 / span);
    offset = static_cast<float>(-1.0 - 2.0 * static_cast<double>(r1) / span);
    return true;
}

STVGamepad::STVGamepad()
{
    for (int i = 0; i < kSlotCount; ++i)
        m_Slots[i].m_Index = i;
    m_Library = dlopen(kLibraryName, RTLD_LAZY);
    if (m_Library == nullptr)
    {
        // dlerror may return null, which must not reach the %s below.
        const char* reason = dlerror();
        printf_console("\n\nERROR: Open %s Failed due to the reason : %s \n\n", kLibraryName,
                       reason != nullptr ? reason : "unknown");
        printf_console("Error initializing gamepad.\n");
        return;
    }
    auto create = reinterpret_cast<GamepadCreateFunction>(Resolve(m_Library, "Gamepad_Create"));
    auto getManager = reinterpret_cast<GamepadGetManagerFunction>(Resolve(m_Library, "Gamepad_GetManager"));
    m_Destroy = reinterpret_cast<GamepadDestroyFunction>(Resolve(m_Library, "Gamepad_Destroy"));
    if (create == nullptr || getManager == nullptr || m_Destroy == nullptr)
    {
        printf_console("Error initializing gamepad.\n");
        // The destructor calls m_Destroy whenever it is set, so it is cleared as long as
        // Gamepad_Create has not succeeded. The library handle stays and is closed there.
        m_Destroy = nullptr;
        return;
    }
    if (!create())
    {
        printf_console("\n\nERROR: %s().\n\n", "Gamepad_Create");
        printf_console("Error initializing gamepad.\n");
        m_Destroy = nullptr;
        return;
    }
    m_Manager = getManager();
    // Creation has succeeded by now, so m_Destroy is kept and the destructor still undoes it.
    if (m_Manager == nullptr)
    {
        printf_console("\n\nERROR: %s().\n\n", "Gamepad_GetManager");
        printf_console("Error initializing gamepad.\n");
        return;
    }
    // The library now holds this object's address, so the object must stay where it is until the
    // destructor unregisters the callback.
    m_Manager->SetConnectionCallback(&STVGamepad::OnConnectionChanged, this);
}

STVGamepad::~STVGamepad()
{
    // The order matters: first no more callbacks into this object, then the readers stopped and
    // their devices closed, then the library's own shutdown. Unloading comes last because the
    // earlier steps run code inside the library.
    if (m_Manager != nullptr)
    {
        m_Manager->SetConnectionCallback(nullptr, nullptr);
        for (GamepadThread& slot : m_Slots)
            StopSlot(slot);
    }
    if (m_Destroy != nullptr)
        m_Destroy();
    if (m_Library != nullptr)
        dlclose(m_Library);
}

void STVGamepad::OnConnectionChanged(int, int, void* userData)
{
    // Rescanning here would join threads and close devices from within the library's callback, so
    // only the atomic flag is set.
    static_cast<STVGamepad*>(userData)->m_RescanNeeded.store(true);
}

bool STVGamepad::IsSlotRunning(int slot) const
{
    return slot >= 0 && slot < kSlotCount && m_Slots[slot].m_Running.load();
}

void STVGamepad::GetJoystickNames(JoystickNameList& names) const
{
    // Stopped slots are skipped without a placeholder: with slots 0 and 2 running, the second name
    // belongs to slot 2. RescanSlot writes a name only while its slot is stopped.
    for (const GamepadThread& slot : m_Slots)
        if (slot.m_Running.load())
            names.push_back(slot.m_Name);
}

void STVGamepad::StopSlot(GamepadThread& slot)
{
    // The reader reads with a timeout and checks its flag between reads, so the join is short; the
    // device is closed only once nobody reads it.
    slot.m_Running.store(false);
    slot.m_Thread.WaitForExit(false);
    // A slot that never opened a device has nothing to close, so stopping it is harmless.
    if (slot.m_Device != nullptr)
    {
        m_Manager->CloseDevice(slot.m_Device);
        slot.m_Device = nullptr;
    }
}

// Reopens the slot from scratch even if the same device is still attached. When no device is found
// or it cannot be opened, the slot simply stays stopped.
void STVGamepad::RescanSlot(GamepadThread& slot)
{
    StopSlot(slot);
    GamepadDeviceInfo info = {};
    if (!m_Manager->GetDeviceInfo(slot.m_Index, &info))
        return;
    // Termination is forced because both arrays are used as C strings below, whatever the library
    // wrote into them.
    info.m_ID[sizeof(info.m_ID) - 1] = '\0';
    info.m_Name[sizeof(info.m_Name) - 1] = '\0';
    IGamepadDevice* device = m_Manager->OpenDevice(info.m_ID);
    if (device == nullptr)
        return;
    {
        Mutex::AutoLock lock(slot.m_Mutex);
        slot.m_Device = device;
        slot.m_Name = info.m_Name;
        for (int b = 0; b < kButtonCount; ++b)
            slot.m_Buttons[b] = false;
        for (int a = 0; a < kAxisCount; ++a)
        {
            slot.m_Axes[a] = 0.0f;
            // Scale 1 and offset 0 pass raw values through, and remain in force when the device
            // reports no range for the code.
            slot.m_Scale[a] = 1.0f;
            slot.m_Offset[a] = 0.0f;
            int32_t r1 = 0, r2 = 0;
            // Only codes that have a slot in the axis arrays get a mapping; an empty range keeps the
            // identity mapping rather than dividing by zero.
            if (device->GetAxisRange(a, &r1, &r2))
                ComputeAxisMapping(r1, r2, slot.m_Scale[a], slot.m_Offset[a]);
        }
        slot.m_ButtonChanged = 0;
        slot.m_AxisChanged = 0;
    }
    // Set before the thread starts, since the reader tests the flag first and would leave at once
    // if it still read false.
    slot.m_Running.store(true);
    slot.m_Thread.SetName("ZeltaGamepadReader");
    // Without a reader the slot would look connected but never change, so the flag and the device
    // are both undone.
    if (!slot.m_Thread.Run(&STVGamepad::ReaderMain, &slot))
    {
        slot.m_Running.store(false);
        m_Manager->CloseDevice(device);
        slot.m_Device = nullptr;
    }
}

void* STVGamepad::ReaderMain(void* userData)
{
    GamepadThread& slot = *static_cast<GamepadThread*>(userData);
    // The pointer stays valid for the whole loop, because StopSlot joins this thread before it
    // closes the device.
    IGamepadDevice* device = slot.m_Device;
    while (slot.m_Running.load())
    {
        GamepadEvent event = {};
        // The read waits outside the lock; otherwise Update could be held up for the full timeout.
        const int result = device->ReadEvent(&event, kReadTimeoutMs);
        if (result == kGamepadReadClosed)
            break;
        // After a timeout the loop goes back to test the running flag, which is how StopSlot gets
        // the thread to end.
        if (result != kGamepadReadEvent)
            continue;
        Mutex::AutoLock lock(slot.m_Mutex);
        if (event.m_Kind == kGamepadEventButton)
        {
            const int index = MapButton(event.m_Code);
            if (index < 0)
                continue;
            // Only the latest state is kept, so a press and release between two updates reaches
            // Update as a single change to released.
            slot.m_Buttons[index] = event.m_Value != 0;
            slot.m_ButtonChanged |= 1u << index;
        }
        else
        {
            const int index = MapAxis(event.m_Code);
            if (index < 0)
                continue;
            // Reached only after MapAxis accepted the code, so it is a valid index for scale and
            // offset too. With code 3 and a range of 0 to 255, raw 255 gives -1 + 255 * 2/255 = 1,
            // stored at axis 5.
            slot.m_Axes[index] =
                slot.m_Offset[event.m_Code] + static_cast<float>(event.m_Value) * slot.m_Scale[event.m_Code];
            slot.m_AxisChanged |= 1u << index;
        }
    }
    return nullptr;
}

// Releases held input, reopens all slots, then refreshes the combined buttons. The offset turns a
// slot into a joystick number: with offset 1, slot 2 is joystick 3.
void STVGamepad::Rescan(InputManager& input, int offset)
{
    for (GamepadThread& slot : m_Slots)
    {
        // A device that goes away releases what it held, or its keys would stay down.
        if (slot.m_Device != nullptr)
        {
            const int joystick = offset + slot.m_Index;
            Mutex::AutoLock lock(slot.m_Mutex);
            for (int b = 0; b < kButtonCount; ++b)
                if (slot.m_Buttons[b])
                {
                    slot.m_Buttons[b] = false;
                    SetSourceKeyState(input, JoystickButtonKey(joystick, b), false, kKeySourceGamepad);
                    // The bit is set so that the combined button is worked out again after the
                    // slots have been reopened.
                    slot.m_ButtonChanged |= 1u << b;
                }
            for (int a = 0; a < kAxisCount; ++a)
                input.SetJoystickPosition(joystick, a, 0.0f);
        }
    }
    // Collected before RescanSlot, which zeroes the change bits of each slot it reopens.
    uint32_t released = 0;
    for (const GamepadThread& slot : m_Slots)
        released |= slot.m_ButtonChanged;
    for (GamepadThread& slot : m_Slots)
        RescanSlot(slot);
    UpdateAnyJoystickButtons(input, released);
}

// Looks only at buttons whose bit is set in changed. If two pads hold button 3 and one lets go,
// the other keeps the combined key down. Each slot's mutex is taken in turn, so callers let go of
// their own slot lock first.
void STVGamepad::UpdateAnyJoystickButtons(InputManager& input, uint32_t changed)
{
    // "joystick button b" is down while any connected pad holds b.
    for (int b = 0; b < kButtonCount; ++b)
    {
        if ((changed & (1u << b)) == 0)
            continue;
        bool held = false;
        for (GamepadThread& slot : m_Slots)
        {
            if (!slot.m_Running.load())
                continue;
            Mutex::AutoLock lock(slot.m_Mutex);
            held = held || slot.m_Buttons[b];
        }
        input.SetKeyState(JoystickButtonKey(0, b), held);
    }
}

void STVGamepad::Update(InputManager& input, int offset)
{
    if (m_Manager == nullptr)
        return;
    // The flag is cleared before the rescan starts, so a connection change that arrives during it
    // raises the flag again and is handled by the next Update.
    if (m_RescanNeeded.exchange(false))
        Rescan(input, offset);
    uint32_t changedButtons = 0;
    for (GamepadThread& slot : m_Slots)
    {
        if (!slot.m_Running.load())
            continue;
        const int joystick = offset + slot.m_Index;
        // Held while the values are passed on and the bits cleared, so a change from the reader
        // cannot slip in between and be lost.
        Mutex::AutoLock lock(slot.m_Mutex);
        for (int b = 0; b < kButtonCount; ++b)
            if (slot.m_ButtonChanged & (1u << b))
                SetSourceKeyState(input, JoystickButtonKey(joystick, b), slot.m_Buttons[b],
                                  kKeySourceGamepad);
        for (int a = 0; a < kAxisCount; ++a)
            if (slot.m_AxisChanged & (1u << a))
            {
                input.SetJoystickPosition(joystick, a, slot.m_Axes[a]);
                input.SetJoystickPosition(0, a, slot.m_Axes[a]);
            }
        // Gathered before the slot's bits are cleared, because the combined buttons are worked out
        // only after all slots have been read.
        changedButtons |= slot.m_ButtonChanged;
        slot.m_ButtonChanged = 0;
        slot.m_AxisChanged = 0;
    }
    UpdateAnyJoystickButtons(input, changedButtons);
}
