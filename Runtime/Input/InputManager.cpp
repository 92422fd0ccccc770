// The input manager's state, queries and per-frame steps.
#include "Runtime/Input/InputManager.h"

#include <cmath>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/TypeRecords.h"
#include "Runtime/Input/InputFrameTime.h"
#include "Runtime/Logging/LogAssert.h"

ZELTA_DEFINE_OBJECT(InputManager, InputManager)

namespace
{
bool IsStorableKey(int code)
{
    // Code 0 means no key, which is how axes leave a key unassigned. The upper bound keeps the
    // code within the key sets.
    return code > 0 && code < kKeyCount;
}
} // namespace

InputManager::InputManager(MemLabelId label, ObjectCreationMode mode) : GlobalGameManager(label, mode)
{
    MakeDefault();
}

void InputManager::InitializeClass()
{
    SetupKeyNameMapping();
}

void InputManager::CleanupClass()
{
    CleanupKeyNameMapping();
}

void InputManager::Reset()
{
    GlobalGameManager::Reset();
    MakeDefault();
    ClearState();
}

void InputManager::MakeDefault()
{
    // Cleared first so that a Reset does not append a second set of defaults.
    m_Axes.clear();
    auto add = [this](const char* name, InputAxis axis)
    {
        // SetName rather than a plain assignment, because it also updates the hash that lookups
        // rely on.
        axis.SetName(name);
        m_Axes.push_back(axis);
    };
    add("Horizontal", InputAxis::MakeAnalogKey(StringToKey("right"), StringToKey("left"), StringToKey("d"),
                                               StringToKey("a")));
    add("Vertical",
        InputAxis::MakeAnalogKey(StringToKey("up"), StringToKey("down"), StringToKey("w"), StringToKey("s")));
    add("Fire1", InputAxis::MakeButton(StringToKey("left ctrl"), StringToKey("mouse 0")));
    add("Fire2", InputAxis::MakeButton(StringToKey("left alt"), StringToKey("mouse 1")));
    add("Fire3", InputAxis::MakeButton(StringToKey("left shift"), StringToKey("mouse 2")));
    // The 0 leaves the alternative key empty; GetKey reports false for it.
    add("Jump", InputAxis::MakeButton(StringToKey("space"), 0));
    add("Mouse X", InputAxis::MakeMouse(0));
    add("Mouse Y", InputAxis::MakeMouse(1));
    add("Mouse ScrollWheel", InputAxis::MakeMouse(2));
    // Names may repeat: this joystick axis shares its name with the key axis above, and GetAxis
    // picks the stronger of the two.
    add("Horizontal", InputAxis::MakeJoystick(0));
    InputAxis vertical = InputAxis::MakeJoystick(1);
    vertical.m_Invert = true;
    add("Vertical", vertical);
    add("Fire1", InputAxis::MakeButton(StringToKey("joystick button 0"), 0));
    add("Fire2", InputAxis::MakeButton(StringToKey("joystick button 1"), 0));
    add("Fire3", InputAxis::MakeButton(StringToKey("joystick button 2"), 0));
    add("Jump", InputAxis::MakeButton(StringToKey("joystick button 3"), 0));
    // A button preset holds two keys, so the four keys for Submit are split over two axes.
    add("Submit", InputAxis::MakeButton(StringToKey("return"), StringToKey("joystick button 0")));
    add("Submit", InputAxis::MakeButton(StringToKey("enter"), StringToKey("space")));
    add("Cancel", InputAxis::MakeButton(StringToKey("escape"), StringToKey("joystick button 1")));
}

void InputManager::ClearState()
{
    for (InputAxis& axis : m_Axes)
        axis.ResetValue();
    // Keys still held count as released from here on. Their next down report registers as a new
    // press, and a release without one sets no key-up flag.
    m_CurrentKeyState.reset();
    m_ThisFrameKeyDown.reset();
    m_ThisFrameKeyUp.reset();
    for (auto& joystick : m_JoystickPos)
        for (float& value : joystick)
            value = 0.0f;
    m_MouseDelta = Vector4f();
}

bool InputManager::GetKey(int code) const
{
    // Including this frame's presses makes a key that went down and up within one frame read as
    // held until InputEndFrame.
    return IsStorableKey(code) && (m_CurrentKeyState[code] || m_ThisFrameKeyDown[code]);
}

bool InputManager::GetKeyDown(int code) const
{
    return IsStorableKey(code) && m_ThisFrameKeyDown[code];
}

bool InputManager::GetKeyUp(int code) const
{
    return IsStorableKey(code) && m_ThisFrameKeyUp[code];
}

void InputManager::SetKeyState(int code, bool down)
{
    if (!IsStorableKey(code))
        return;
    // The flags are set on a change of state only, so repeated down reports for a held key do not
    // count as new presses. A press and a release in the same frame set both flags.
    if (down && !m_CurrentKeyState[code])
        m_ThisFrameKeyDown.set(code);
    else if (!down && m_CurrentKeyState[code])
        m_ThisFrameKeyUp.set(code);
    // Must come after the tests above, which compare against the previous state.
    m_CurrentKeyState.set(code, down);
}

bool InputManager::GetAnyKey() const
{
    return m_CurrentKeyState.any() || m_ThisFrameKeyDown.any();
}

bool InputManager::GetAnyKeyThisFrame() const
{
    return m_ThisFrameKeyDown.any();
}

float InputManager::GetAxis(const ZeltaStr& name) const
{
    const uint32_t hash = HashInputAxisName(name);
    float best = 0.0f;
    // Among axes of the same name the largest magnitude wins and keeps its sign: 0.4 from keys and
    // -0.7 from a stick give -0.7. On a tie the earlier axis stays, and an unknown name gives 0.
    for (const InputAxis& axis : m_Axes)
        if (axis.HasName(name, hash) && std::fabs(axis.GetValue()) > std::fabs(best))
            best = axis.GetValue();
    return best;
}

float InputManager::GetAxisRaw(const ZeltaStr& name) const
{
    const uint32_t hash = HashInputAxisName(name);
    float best = 0.0f;
    for (const InputAxis& axis : m_Axes)
    {
        if (!axis.HasName(name, hash))
            continue;
        // Key axes give the unsmoothed -1, 0 or 1. Mouse and joystick axes give their processed
        // value, with sensitivity and, for joysticks, the dead zone applied.
        const float value = axis.m_Type == kAxisButtons ? axis.GetRawValue() : axis.GetValue();
        if (std::fabs(value) > std::fabs(best))
            best = value;
    }
    return best;
}

// Reads the keys directly instead of the axis value, so sensitivity and gravity do not delay the
// answer. The negative keys count as much as the positive ones.
bool InputManager::GetButton(const ZeltaStr& name) const
{
    const uint32_t hash = HashInputAxisName(name);
    for (const InputAxis& axis : m_Axes)
        if (axis.HasName(name, hash) &&
            (GetKey(axis.m_PositiveButton) || GetKey(axis.m_NegativeButton) ||
             GetKey(axis.m_AltPositiveButton) || GetKey(axis.m_AltNegativeButton)))
            return true;
    return false;
}

bool InputManager::GetButtonDown(const ZeltaStr& name) const
{
    const uint32_t hash = HashInputAxisName(name);
    // The flags belong to single keys, so pressing a second key of the same button reports down
    // again while the first is still held.
    for (const InputAxis& axis : m_Axes)
        if (axis.m_Type == kAxisButtons && axis.HasName(name, hash) &&
            (GetKeyDown(axis.m_PositiveButton) || GetKeyDown(axis.m_NegativeButton) ||
             GetKeyDown(axis.m_AltPositiveButton) || GetKeyDown(axis.m_AltNegativeButton)))
            return true;
    return false;
}

bool InputManager::GetButtonUp(const ZeltaStr& name) const
{
    const uint32_t hash = HashInputAxisName(name);
    // Likewise, releasing one of two held keys reports up although GetButton still returns true.
    for (const InputAxis& axis : m_Axes)
        if (axis.m_Type == kAxisButtons && axis.HasName(name, hash) &&
            (GetKeyUp(axis.m_PositiveButton) || GetKeyUp(axis.m_NegativeButton) ||
             GetKeyUp(axis.m_AltPositiveButton) || GetKeyUp(axis.m_AltNegativeButton)))
            return true;
    return false;
}

bool InputManager::HasAxisOrButton(const ZeltaStr& name) const
{
    const uint32_t hash = HashInputAxisName(name);
    for (const InputAxis& axis : m_Axes)
        if (axis.HasName(name, hash))
            return true;
    return false;
}

float InputManager::GetJoystickPosition(int joystick, int axis) const
{
    // Axes loaded with an out-of-range joystick or axis number keep it, so this check is what
    // makes them read 0.
    if (joystick < 0 || joystick >= kJoystickCount || axis < 0 || axis >= kJoystickAxisCount)
        return 0.0f;
    return m_JoystickPos[joystick][axis];
}

void InputManager::SetJoystickPosition(int joystick, int axis, float value)
{
    if (joystick < 0 || joystick >= kJoystickCount || axis < 0 || axis >= kJoystickAxisCount)
        return;
    // A value written to joystick 0 lasts until the next ProcessInput, which recomputes that row.
    m_JoystickPos[joystick][axis] = value;
}

// Has to run after the frame's key, mouse and joystick state is in and before InputEndFrame, which
// drops the mouse delta and the flags that keep short taps visible to the axes.
void InputManager::ProcessInput()
{
    for (int axis = 0; axis < kJoystickAxisCount; ++axis)
    {
        // Joystick 0 stands for any joystick: per axis it takes the reading furthest from 0, so
        // 0.2 on joystick 1 and -0.9 on joystick 2 give -0.9. This precedes the axis updates
        // because they read it.
        float best = 0.0f;
        for (int joystick = 1; joystick < kJoystickCount; ++joystick)
            if (std::fabs(m_JoystickPos[joystick][axis]) > std::fabs(best))
                best = m_JoystickPos[joystick][axis];
        m_JoystickPos[0][axis] = best;
    }
    const float deltaTime = GetInputDeltaTime();
    for (InputAxis& axis : m_Axes)
        axis.Update(deltaTime, *this);
}

void InputManager::InputEndFrame()
{
    // Only per-frame data is dropped. Held keys and joystick positions persist until they are
    // reported anew.
    m_ThisFrameKeyDown.reset();
    m_ThisFrameKeyUp.reset();
    m_MouseDelta = Vector4f();
    m_InputString.clear();
}

void InputManager::ResetInputAxes()
{
    ClearState();
}

bool InputManager::ConfigureButton(int& code) const
{
    // The any-joystick buttons 330..349 are skipped: a press always shows on its own joystick too.
    for (int key = 0; key < kKeyCount; ++key)
    {
        // Without this skip the lower any-joystick code would be found first and hide which
        // joystick was pressed.
        if (key >= kKeyJoystickButtonFirst && key < kKeyJoystickButtonFirst + kJoystickButtonsPerJoystick)
            continue;
        // The lowest pressed code wins when several keys go down in one frame. If none did, `code`
        // keeps its old value.
        if (GetKeyDown(key))
        {
            code = key;
            return true;
        }
    }
    return false;
}

InputManager* GetInputManagerPtr()
{
    // Gives null when no manager is registered or the registered one has another type, so callers
    // have to check the result.
    return dynamic_cast<InputManager*>(GetManagerFromContext(ManagerContext::kInputManager));
}
