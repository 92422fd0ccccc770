#pragma once
// The input manager: the named virtual axes that scripts query and the abstract input state the
// platform's input code writes (keys, mouse, joysticks, typed text, the quit flags). A global game
// manager at manager index 1. Main thread only.
#include <bitset>
#include <vector>

#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Core/ZeltaStr.h"
#include "Runtime/Input/InputAxis.h"
#include "Runtime/Input/KeyCodes.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector4.h"

class InputManager : public GlobalGameManager
{
    ZELTA_DECLARE_OBJECT(InputManager)
public:
    using AxisList = std::vector<InputAxis, stl_allocator<InputAxis, kMemInputId>>;
    using KeySet = std::bitset<kKeyCount>;

    InputManager(MemLabelId label, ObjectCreationMode mode);

    static void InitializeClass();
    static void CleanupClass();

    // The default axes (see MakeDefault); the state is cleared too.
    void Reset() override;
    void CheckConsistency() override { ResetInputAxes(); }
    void MakeDefault();

    // Keys. Codes outside 1..569 read false and are not stored.
    bool GetKey(int code) const;
    bool GetKeyDown(int code) const;
    bool GetKeyUp(int code) const;
    void SetKeyState(int code, bool down);
    bool GetAnyKey() const;
    bool GetAnyKeyThisFrame() const;

    // Axes by name; unknown names read 0 and false.
    float GetAxis(const ZeltaStr& name) const;
    float GetAxisRaw(const ZeltaStr& name) const;
    bool GetButton(const ZeltaStr& name) const;
    bool GetButtonDown(const ZeltaStr& name) const;
    bool GetButtonUp(const ZeltaStr& name) const;
    bool HasAxisOrButton(const ZeltaStr& name) const;

    // Joystick 0 is any joystick; out-of-range indices read 0 and are not stored.
    float GetJoystickPosition(int joystick, int axis) const;
    void SetJoystickPosition(int joystick, int axis, float value);

    const Vector2f& GetMousePosition() const { return m_MousePos; }
    void SetMousePosition(const Vector2f& position) { m_MousePos = position; }
    const Vector4f& GetMouseDelta() const { return m_MouseDelta; }
    void SetMouseDelta(const Vector4f& delta) { m_MouseDelta = delta; }

    const ZeltaStr& GetInputString() const { return m_InputString; }
    void AppendInputString(const ZeltaStr& text) { m_InputString += text; }
    const ZeltaStr& GetCompositionString() const { return m_CompositionString; }
    void SetCompositionString(const ZeltaStr& text) { m_CompositionString = text; }
    int GetIMECompositionMode() const { return m_IMECompositionMode; }
    void SetIMECompositionMode(int mode) { m_IMECompositionMode = mode; }
    bool GetTextFieldInput() const { return m_TextFieldInput; }
    void SetTextFieldInput(bool on) { m_TextFieldInput = on; }
    bool GetEatKeyPressOnTextFieldFocus() const { return m_EatKeyPressOnTextFieldFocus; }
    void SetEatKeyPressOnTextFieldFocus(bool on) { m_EatKeyPressOnTextFieldFocus = on; }

    // Player loop: joystick 0 from the real joysticks, then every axis in list order.
    void ProcessInput();
    // End of frame: this frame's key edges, the mouse delta and the typed text are cleared.
    void InputEndFrame();
    void ResetInputAxes();
    // The first key pressed this frame (0..329, then 350..569); false when none.
    bool ConfigureButton(int& code) const;

    // A quit request sets both flags and cancelling clears both; the host loop polls IsQuitRequested.
    void QuitApplication()
    {
        m_ShouldQuit = true;
        m_QuitRequested = true;
    }
    void CancelQuit()
    {
        m_ShouldQuit = false;
        m_QuitRequested = false;
    }
    bool ShouldQuit() const { return m_ShouldQuit; }
    bool IsQuitRequested() const { return m_QuitRequested; }

    AxisList& GetAxes() { return m_Axes; }
    const AxisList& GetAxes() const { return m_Axes; }

    DECLARE_OBJECT_SERIALIZE()
public:
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    void ClearState();

    AxisList m_Axes;
    KeySet m_CurrentKeyState;
    KeySet m_ThisFrameKeyDown;
    KeySet m_ThisFrameKeyUp;
    Vector4f m_MouseDelta;
    Vector2f m_MousePos;
    float m_JoystickPos[kJoystickCount][kJoystickAxisCount] = {};
    ZeltaStr m_InputString;
    ZeltaStr m_CompositionString;
    int m_IMECompositionMode = 0;
    bool m_TextFieldInput = false;
    bool m_EatKeyPressOnTextFieldFocus = true;
    bool m_ShouldQuit = false;
    bool m_QuitRequested = false;
};

template <class TransferFunction>
void InputManager::Transfer(TransferFunction& transfer)
{
    GlobalGameManager::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Axes, "m_Axes");
}

// The manager in the manager table, or null before the global managers are loaded.
InputManager* GetInputManagerPtr();
