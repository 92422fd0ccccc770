/*
 * Turns key, mouse and joystick state into the value of one axis. Update picks the source by
 * m_Type: mouse and joystick values are computed afresh from the manager's current state, while
 * key axes move the previous value by an amount scaled by the delta time. Because of that, m_Value
 * carries over between frames and is stored with the inversion already applied. Names are paired
 * with a hash that lookups compare first, and ValidateLoadedData runs at the end of a reading
 * Transfer.
 */
#include "Runtime/Input/InputAxis.h"

#include <cmath>

#include "Runtime/Input/InputManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/StringFormat.h"

uint32_t HashInputAxisName(const char* name, size_t length)
{
    uint32_t hash = 2166136261u;
    for (size_t i = 0; i < length; ++i)
    {
        // The cast stops bytes above 127 from being sign-extended, so the hash does not depend on
        // whether char is signed.
        hash ^= static_cast<uint8_t>(name[i]);
        hash *= 16777619u;
    }
    // FNV-1a leaves the low bits weak for short names; the final mix spreads every input bit.
    hash ^= hash >> 16;
    hash *= 0x85ebca6bu;
    hash ^= hash >> 13;
    hash *= 0xc2b2ae35u;
    hash ^= hash >> 16;
    return hash;
}

void InputAxis::SetName(const ZeltaStr& name)
{
    m_Name = name;
    // HasName compares the hash before the text, so the hash must follow each change of name.
    // Assigning m_Name directly leaves the axis unreachable under its new name.
    m_NameHash = HashInputAxisName(m_Name);
}

void InputAxis::SetDeadZone(float dead)
{
    // Written as a negated test so that NaN, which fails each comparison, also ends up as 0.
    if (!(dead >= 0.0f))
        dead = 0.0f;
    // The largest float below 1 keeps the divisor 1 - m_Dead in Update above zero.
    const float largest = std::nextafter(1.0f, 0.0f);
    m_Dead = dead > largest ? largest : dead;
}

void InputAxis::ValidateLoadedData()
{
    const float loaded = m_Dead;
    SetDeadZone(loaded);
    // NaN is unequal to everything, so a loaded NaN is reported too.
    if (!(loaded == m_Dead))
        ErrorString(Format("Input axis '%s': dead zone %g is outside [0, 1) and was clamped to %g",
                           m_Name.c_str(), loaded, m_Dead));
    if (m_Type != kAxisJoystick)
        return;
    if (m_JoyNum < 0 || m_JoyNum >= kJoystickCount)
        ErrorString(Format("Input axis '%s': joystick number %d is outside 0..%d; the axis reads 0",
                           m_Name.c_str(), m_JoyNum, kJoystickCount - 1));
    if (m_Axis < 0 || m_Axis >= kJoystickAxisCount)
        ErrorString(Format("Input axis '%s': joystick axis %d is outside 0..%d; the axis reads 0",
                           m_Name.c_str(), m_Axis, kJoystickAxisCount - 1));
}

void InputAxis::Update(float deltaTime, const InputManager& input)
{
    // The stored values are negated for an inverted axis; the update works on the plain ones.
    if (m_Invert)
    {
        // Key axes build on the old value. An inverted axis stored as -0.5 is worked on as 0.5,
        // rises to say 0.6, and is stored as -0.6.
        m_Value = -m_Value;
        m_RawValue = -m_RawValue;
    }
    switch (m_Type)
    {
    case kAxisMouseMovement:
    {
        const Vector4f& delta = input.GetMouseDelta();
        // The w component serves index 2, the preset scroll wheel, and any index other than 0, 1
        // and 3.
        float raw = delta.w;
        if (m_Axis == 0)
            raw = delta.x;
        else if (m_Axis == 1)
            raw = delta.y;
        else if (m_Axis == 3)
            raw = delta.z;
        m_RawValue = raw;
        // Neither clamped nor multiplied by the delta time, since a delta already covers the whole
        // frame.
        m_Value = raw * m_Sensitivity;
        break;
    }
    case kAxisJoystick:
    {
        const float raw = input.GetJoystickPosition(m_JoyNum, m_Axis);
        const float dead = m_Dead;
        // Sensitivity comes first, so the dead zone is measured on the scaled value. What lies
        // outside it is stretched back to the full range to avoid a jump at its edge: with a dead
        // zone of 0.2, 0.2 gives 0 and 0.6 gives 0.4 / 0.8 = 0.5.
        float v = raw * m_Sensitivity;
        // Clamping comes before the dead zone, so a value beyond the range reads exactly +-1.
        if (v > 1.0f)
            v = 1.0f;
        else if (v < -1.0f)
            v = -1.0f;
        else if (std::fabs(v) < dead)
            v = 0.0f;
        else if (v > 0.0f)
            v = (v - dead) / (1.0f - dead);
        else if (v < 0.0f)
            v = -((-v - dead) / (1.0f - dead));
        m_RawValue = raw;
        m_Value = v;
        break;
    }
    case kAxisButtons:
        UpdateButtons(deltaTime, input);
        break;
    default:
        // m_Type is loaded as a plain integer, so an unknown type can get here.
        m_Value = m_RawValue = 0.0f;
        break;
    }
    if (m_Invert)
    {
        m_Value = -m_Value;
        m_RawValue = -m_RawValue;
    }
}

void InputAxis::UpdateButtons(float deltaTime, const InputManager& input)
{
    const bool positive = input.GetKey(m_PositiveButton) || input.GetKey(m_AltPositiveButton);
    const bool negative = input.GetKey(m_NegativeButton) || input.GetKey(m_AltNegativeButton);
    // Opposite keys held together freeze the axis: value and raw value stay as they were.
    if (positive && negative)
        return;
    if (positive)
    {
        // Snapping spends this frame on reaching 0; growth starts with the next update.
        if (m_Snap && m_Value < 0.0f)
            m_Value = 0.0f;
        else
            m_Value += deltaTime * m_Sensitivity;
        // Still on the wrong side without snap, so gravity helps. From -0.8 with both rates at 3
        // and a step of 0.1 s: -0.5, then -0.2.
        if (m_Value < 0.0f)
            m_Value += deltaTime * m_Gravity;
        if (m_Value > 1.0f)
            m_Value = 1.0f;
        m_RawValue = 1.0f;
    }
    else if (negative)
    {
        if (m_Snap && m_Value > 0.0f)
            m_Value = 0.0f;
        else
            m_Value -= deltaTime * m_Sensitivity;
        if (m_Value > 0.0f)
            m_Value -= deltaTime * m_Gravity;
        if (m_Value < -1.0f)
            m_Value = -1.0f;
        m_RawValue = -1.0f;
    }
    else
    {
        // Gravity pulls towards 0 and stops there.
        const float step = deltaTime * m_Gravity;
        if (m_Value > 0.0f)
            m_Value = m_Value - step > 0.0f ? m_Value - step : 0.0f;
        else if (m_Value < 0.0f)
            m_Value = m_Value + step < 0.0f ? m_Value + step : 0.0f;
        m_RawValue = 0.0f;
    }
}

InputAxis InputAxis::MakeAnalogKey(int positive, int negative, int altPositive, int altNegative)
{
    InputAxis axis;
    axis.m_Type = kAxisButtons;
    axis.m_PositiveButton = positive;
    axis.m_NegativeButton = negative;
    axis.m_AltPositiveButton = altPositive;
    axis.m_AltNegativeButton = altNegative;
    // At 3 units per second a held key takes a third of a second from 0 to full value.
    axis.m_Gravity = 3.0f;
    axis.m_Sensitivity = 3.0f;
    axis.m_Snap = true;
    return axis;
}

InputAxis InputAxis::MakeButton(int positive, int altPositive)
{
    InputAxis axis;
    axis.m_Type = kAxisButtons;
    axis.m_PositiveButton = positive;
    axis.m_AltPositiveButton = altPositive;
    // Fast enough to reach 0 or 1 within one update once the frame lasts a millisecond or more.
    axis.m_Gravity = 1000.0f;
    axis.m_Sensitivity = 1000.0f;
    axis.m_Snap = false;
    return axis;
}

InputAxis InputAxis::MakeMouse(int axisIndex)
{
    InputAxis axis;
    axis.m_Type = kAxisMouseMovement;
    axis.m_Axis = axisIndex;
    axis.m_Dead = 0.0f;
    axis.m_Sensitivity = 0.1f;
    return axis;
}

InputAxis InputAxis::MakeJoystick(int axisIndex)
{
    InputAxis axis;
    axis.m_Type = kAxisJoystick;
    // m_JoyNum stays 0, the slot where InputManager::ProcessInput puts the strongest reading of
    // the other joysticks.
    axis.m_Axis = axisIndex;
    axis.m_Sensitivity = 1.0f;
    axis.m_Dead = 0.19f;
    axis.m_Gravity = 0.0f;
    axis.m_Snap = false;
    axis.m_Invert = false;
    return axis;
}
