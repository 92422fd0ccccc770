#pragma once
// One named virtual axis of the input manager: two pairs of keys, a mouse movement or a joystick axis,
// turned into a value in -1..1 (keys and joysticks) or a scaled delta (mouse) once per frame.
#include <cstdint>

#include "Runtime/Core/ZeltaStr.h"
#include "Runtime/Input/KeyCodes.h"

class InputManager;

enum InputAxisType
{
    kAxisButtons = 0,
    kAxisMouseMovement = 1,
    kAxisJoystick = 2,
};

// The lookup hash of an axis name: 32-bit FNV-1a with a final avalanche mix.
uint32_t HashInputAxisName(const char* name, size_t length);
inline uint32_t HashInputAxisName(const ZeltaStr& name)
{
    return HashInputAxisName(name.data(), name.size());
}

class InputAxis
{
public:
    InputAxis() = default;
    explicit InputAxis(const ZeltaStr& name) { SetName(name); }
    virtual ~InputAxis() = default;
    InputAxis(const InputAxis&) = default;
    InputAxis& operator=(const InputAxis&) = default;

    // Advances the value by one frame of `deltaTime` seconds from the manager's key, mouse and
    // joystick state.
    virtual void Update(float deltaTime, const InputManager& input);

    const ZeltaStr& GetName() const { return m_Name; }
    void SetName(const ZeltaStr& name);
    uint32_t GetNameHash() const { return m_NameHash; }
    bool HasName(const ZeltaStr& name, uint32_t hash) const { return m_NameHash == hash && m_Name == name; }

    float GetValue() const { return m_Value; }
    float GetRawValue() const { return m_RawValue; }
    void SetValue(float value) { m_Value = value; }
    void ResetValue() { m_Value = m_RawValue = 0.0f; }

    // The dead zone kept within [0, 1): 1 or more would divide by zero, NaN counts as 0.
    void SetDeadZone(float dead);
    float GetDeadZone() const { return m_Dead; }

    // Checks what a file gave: dead zone clamped, joystick number and axis out of range reported
    // (such an axis keeps its values, so nothing is lost on writing it back, and reads 0).
    void ValidateLoadedData();

    static const char* GetTypeString() { return "InputAxis"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Presets.
    static InputAxis MakeAnalogKey(int positive, int negative, int altPositive, int altNegative);
    static InputAxis MakeButton(int positive, int altPositive);
    static InputAxis MakeMouse(int axis);
    static InputAxis MakeJoystick(int axis);

    ZeltaStr m_Name;
    ZeltaStr m_DescriptiveName;
    ZeltaStr m_DescriptiveNegativeName;
    int m_NegativeButton = 0;
    int m_PositiveButton = 0;
    int m_AltNegativeButton = 0;
    int m_AltPositiveButton = 0;
    float m_Gravity = 0.0f;
    float m_Dead = 0.001f;
    float m_Sensitivity = 0.1f;
    bool m_Snap = false;
    bool m_Invert = false;
    int32_t m_Type = kAxisButtons;
    int32_t m_Axis = 0;
    int32_t m_JoyNum = 0;

private:
    template <class TransferFunction>
    static void TransferKey(TransferFunction& transfer, int& code, const char* name);

    void UpdateButtons(float deltaTime, const InputManager& input);

    uint32_t m_NameHash = HashInputAxisName("", 0);
    float m_Value = 0.0f;
    float m_RawValue = 0.0f;
};

template <class TransferFunction>
void InputAxis::TransferKey(TransferFunction& transfer, int& code, const char* name)
{
    // Files name keys; memory holds their codes.
    ZeltaStr keyName = KeyToString(code);
    transfer.Transfer(keyName, name);
    if constexpr (TransferFunction::IsReading())
        code = StringToKey(keyName);
}

template <class TransferFunction>
void InputAxis::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(3);
    transfer.Transfer(m_Name, "m_Name");
    transfer.Transfer(m_DescriptiveName, "descriptiveName");
    transfer.Transfer(m_DescriptiveNegativeName, "descriptiveNegativeName");
    TransferKey(transfer, m_NegativeButton, "negativeButton");
    TransferKey(transfer, m_PositiveButton, "positiveButton");
    TransferKey(transfer, m_AltNegativeButton, "altNegativeButton");
    TransferKey(transfer, m_AltPositiveButton, "altPositiveButton");
    transfer.Transfer(m_Gravity, "gravity");
    transfer.Transfer(m_Dead, "dead");
    transfer.Transfer(m_Sensitivity, "sensitivity");
    transfer.Transfer(m_Snap, "snap");
    transfer.Transfer(m_Invert, "invert");
    transfer.Align();
    transfer.Transfer(m_Type, "type");
    transfer.Transfer(m_Axis, "axis");
    transfer.Transfer(m_JoyNum, "joyNum");
    if constexpr (TransferFunction::IsReading())
    {
        m_NameHash = HashInputAxisName(m_Name);
        ResetValue();
        ValidateLoadedData();
    }
}
