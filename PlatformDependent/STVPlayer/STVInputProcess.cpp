// InputProcess: one pass over the platform's events, then the pointer, gamepad and sensor steps.
#include "Platform/SDL/SDLEvents.h"
#include "PlatformDependent/STVPlayer/STVGamepad.h"
#include "PlatformDependent/STVPlayer/STVInput.h"
#include "PlatformDependent/STVPlayer/STVInputHooks.h"
#include "PlatformDependent/STVPlayer/STVInputState.h"
#include "PlatformDependent/STVPlayer/STVSensors.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"

#include <cmath>

bool gIsSmartHubButtonPushed = false;

namespace
{
STVGamepad* s_Gamepad = nullptr;

// The user event the player pushes each frame while the cursor is locked.
constexpr int kCursorLockEventCode = 0;
constexpr int kTwoHandKeys[2] = {370, 371};

float Clamp(float value, float low, float high)
{
    return value < low ? low : (value > high ? high : value);
}

// Clamping comes before the cast because converting an out-of-range float to int16_t is undefined;
// 40000 becomes 32767.
int16_t ClampToInt16(float value)
{
    return static_cast<int16_t>(Clamp(std::round(value), -32768.0f, 32767.0f));
}

// Touch-pad mode 1 with the finger lifted: joystick 1's axes fall back to 0 at the axes' gravity.
void ApplyTouchPadGravity(InputManager& input, float deltaTime)
{
    for (InputAxis& axis : input.GetAxes())
    {
        // These are the two axes that UpdateRawInput writes in this mode.
        if (axis.m_Type != kAxisJoystick || axis.m_JoyNum != 1 || (axis.m_Axis != 0 && axis.m_Axis != 1))
            continue;
        // An axis with practically no gravity stays where the finger left it.
        if (std::fabs(axis.m_Gravity) <= 0.001f)
            continue;
        // With gravity 3 and a delta time of 0.1 s the step is 0.3: a value of 0.5 goes to 0.2 and
        // then to 0, stopping there and not crossing to the other side.
        const float step = deltaTime * std::fabs(axis.m_Gravity);
        float value = axis.GetValue();
        if (value > 0.0f)
            value = value - step > 0.0f ? value - step : 0.0f;
        else if (value < 0.0f)
            value = value + step < 0.0f ? value + step : 0.0f;
        axis.SetValue(value);
        // The joystick position is written too, so that it agrees with the axis value.
        input.SetJoystickPosition(1, axis.m_Axis, value);
    }
}

// The axes move the pointer only if nothing earlier in the pass left a delta. At full deflection
// it covers one screen width per second: 1920 / 60 = 32 pixels in a pass of 1/60 s. The width is
// used vertically as well, so both directions are equally fast.
void DriveGamepadPointer(InputManager& input, STVInputState& state, double elapsed)
{
    const float width = static_cast<float>(STVScreenWidth());
    const float height = static_cast<float>(STVScreenHeight());
    if (SqrMagnitude(state.pointerDelta) <= Vector3f::epsilon * Vector3f::epsilon)
    {
        const Vector2f move(input.GetAxis("Horizontal"), input.GetAxis("Vertical"));
        state.pointerDelta = move * (width * static_cast<float>(elapsed));
        state.pointer = state.pointer + state.pointerDelta;
        state.pointer.x = Clamp(state.pointer.x, 0.0f, width);
        state.pointer.y = Clamp(state.pointer.y, 0.0f, height);
    }
    // With the touch pad as joystick 1, gamepad slot 0 becomes joystick 2, whose button 0 is key
    // 370.
    const int button = state.touchPadMode == STVInput::kTouchPadJoystick ? 370 : 350;
    // Only the edges are acted on; in between, kKeyMouse0 is left to the mouse button and the OK
    // key.
    if (input.GetKeyDown(button))
        input.SetKeyState(kKeyMouse0, true);
    else if (input.GetKeyUp(button))
        input.SetKeyState(kKeyMouse0, false);
}

// Events of the frames after a touch-pad mode change are thrown away, but the host's buffers in
// sensor events are still the player's to hand back.
void DrainUnseen()
{
    SDL_Event event;
    while (SDL_PollEvent(&event) == 1)
        if (event.type == SDL_HOSTSENSOREVENT)
            FreeSensorEventBuffers(event);
}
} // namespace

// Each source records its own hold, and the key is down while either is set. If a hand and the pad
// both hold 370 and the hand opens, handHolds[0] clears but padHolds[0] keeps the key down until
// the pad lets go. Other codes pass straight through.
void SetSourceKeyState(InputManager& input, int code, bool down, STVKeySource source)
{
    STVInputState& state = GetSTVInputState();
    for (int i = 0; i < 2; ++i)
    {
        if (code != kTwoHandKeys[i])
            continue;
        bool& own = source == kKeySourceHand ? state.handHolds[i] : state.padHolds[i];
        const bool other = source == kKeySourceHand ? state.padHolds[i] : state.handHolds[i];
        own = down;
        input.SetKeyState(code, down || other);
        return;
    }
    input.SetKeyState(code, down);
}

void ProcessKey(const SDL_Event& event, bool down)
{
    InputManager* input = GetInputManagerPtr();
    if (input == nullptr)
        return;
    const int code = event.key.keysym.sym;
    switch (code)
    {
    case SDLK_TV_UP:
    case SDLK_TV_DOWN:
    case SDLK_TV_RIGHT:
    case SDLK_TV_LEFT:
        if (down)
        {
            // The offset carries over only while both sets of codes list the arrows consecutively
            // and in the same order.
            input->SetKeyState(kKeyUpArrow + (code - SDLK_TV_UP), true);
        }
        else
        {
            // The remote reports a release without telling which arrow was held.
            for (int key = kKeyUpArrow; key <= kKeyLeftArrow; ++key)
                input->SetKeyState(key, false);
        }
        break;
    case SDLK_TV_OK_ALT:
    case SDLK_TV_OK:
        input->SetKeyState(
            GetSTVInputState().touchPadMode == STVInput::kTouchPadPointer ? kKeyMouse0 : kKeyReturn, down);
        break;
    case SDLK_TV_RETURN:
        input->SetKeyState(kKeyEscape, event.type == SDL_KEYDOWN);
        break;
    case SDLK_TV_EXIT:
        if (down)
            input->QuitApplication();
        break;
    case SDLK_TV_SMARTHUB:
        if (down)
        {
            gIsSmartHubButtonPushed = true;
            input->QuitApplication();
        }
        break;
    default:
        break;
    }
}

int GetRemoteQuitExitCode()
{
    // Game_Main reads this after the input has been shut down, so the flag lives outside
    // STVInputState and is cleared only by InputInit.
    return gIsSmartHubButtonPushed ? 100 : 0;
}

// A second call keeps the existing gamepad reader but still resets the state and initialises the
// sensors again.
void InputInit()
{
    if (s_Gamepad == nullptr)
        s_Gamepad = ZELTA_NEW(STVGamepad, kMemInput)();
    ResetSTVInputState();
    gIsSmartHubButtonPushed = false;
    STVSensors::Init();
}

void InputShutdown()
{
    STVInput::SetTouchPadMode(STVInput::kTouchPadOff);
    STVInput::SetGestureMode(STVInput::kGestureOff);
    STVInput::SetGamePadMode(STVInput::kGamePadNormal);
    // The setters return early for a mode that is already 0, so the sensors are switched off
    // explicitly.
    STVSensors::Disable();
    if (s_Gamepad != nullptr)
    {
        ZELTA_DELETE(s_Gamepad, kMemInput);
        // A later InputInit creates a new reader only if this is null.
        s_Gamepad = nullptr;
    }
}

STVGamepad* GetSTVGamepad()
{
    return s_Gamepad;
}

void ResetInput()
{
    if (InputManager* input = GetInputManagerPtr())
        input->ResetInputAxes();
}

void ResetInputAfterPause() {}

void GetJoystickNames(JoystickNameList& names)
{
    names.clear();
    // The touch pad comes first because it is joystick 1 in this mode and the gamepads start at
    // joystick 2.
    if (GetSTVInputState().touchPadMode == STVInput::kTouchPadJoystick)
        names.push_back("SamsungTV Touchpad");
    if (s_Gamepad != nullptr)
        s_Gamepad->GetJoystickNames(names);
}

// Empties the event queue first. Keys, mouse buttons and sensor events take effect as they are
// read, while of the mouse motions, two-hand events and raw touches only the latest of each is
// kept and applied once afterwards. The steps after the queue build on each other, so their order
// matters.
void InputProcess()
{
    STVInputState& state = GetSTVInputState();
    const double now = STVTimeSinceStartup();
    if (!state.hasPreviousTime)
    {
        // The first pass has no previous one: nothing has moved for any time yet.
        state.previousTime = now;
        state.hasPreviousTime = true;
    }
    // Only events are dropped: the rest of the pass still runs, so gamepads keep working during a
    // flush. Events arriving after the drain are read by the loop below.
    if (state.flushCounter > 0)
    {
        DrainUnseen();
        --state.flushCounter;
    }
    // The delta must hold this pass's motion only; DriveGamepadPointer takes zero to mean that
    // nothing else moved the pointer.
    state.pointerDelta = Vector2f(0.0f, 0.0f);

    SDL_Event event;
    SDL_Event lastMotion = {}, lastTwoHand = {}, lastRawTouch = {};
    bool haveMotion = false, haveTwoHand = false, haveRawTouch = false;
    InputManager* input = GetInputManagerPtr();
    while (SDL_PollEvent(&event) == 1)
    {
        switch (event.type)
        {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            ProcessKey(event, event.type == SDL_KEYDOWN);
            break;
        case SDL_MOUSEMOTION:
            lastMotion = event;
            haveMotion = true;
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (input != nullptr)
                input->SetKeyState(kKeyMouse0, event.type == SDL_MOUSEBUTTONDOWN);
            break;
        case SDL_HOSTTWOHANDEVENT:
            lastTwoHand = event;
            haveTwoHand = true;
            break;
        case SDL_HOSTRAWTOUCHEVENT:
            lastRawTouch = event;
            haveRawTouch = true;
            break;
        case SDL_HOSTSENSOREVENT:
            STVSensors::ProcessSensors(event);
            break;
        case SDL_USEREVENT:
            if (event.user.code == kCursorLockEventCode)
            {
                // The locked cursor is put back at the centre each frame and its offset from there
                // becomes the motion. The record carries SDL's top-down y, as a real motion does.
                const float width = static_cast<float>(STVScreenWidth());
                const float height = static_cast<float>(STVScreenHeight());
                // Replaces a motion read earlier in this pass. On a 1920 x 1080 screen a pointer
                // at (1000, 500) gives xrel = 40 and yrel = 40; UpdateMouseMotionInput negates
                // yrel, so the delta is (40, -40), right of and below the centre.
                lastMotion = {};
                lastMotion.motion.type = SDL_MOUSEMOTION;
                lastMotion.motion.x = static_cast<uint16_t>(width / 2.0f);
                lastMotion.motion.y = static_cast<uint16_t>(height / 2.0f);
                lastMotion.motion.xrel = ClampToInt16(state.pointer.x - width / 2.0f);
                lastMotion.motion.yrel = ClampToInt16(height / 2.0f - state.pointer.y);
                haveMotion = true;
            }
            break;
        default:
            break;
        }
    }
    // The order is fixed and not that of arrival: mouse motion comes last and overrides the
    // pointer and delta from the touch pad.
    if (haveTwoHand)
        UpdateTwoHandInput(lastTwoHand);
    if (haveRawTouch)
        UpdateRawInput(lastRawTouch, now);
    if (haveMotion)
        UpdateMouseMotionInput(lastMotion);

    if (input != nullptr)
    {
        if (state.touchPadMode == STVInput::kTouchPadJoystick && state.lastTouchWasRelease)
            ApplyTouchPadGravity(*input, STVDeltaTime());
        // The offset keeps slot 0 off joystick 1 while the touch pad occupies it.
        if (s_Gamepad != nullptr)
            s_Gamepad->Update(*input, state.touchPadMode == STVInput::kTouchPadJoystick ? 2 : 1);
        // Follows the gamepad update, which can change the very button tested here.
        if (state.gamePadMode == STVInput::kGamePadPointer)
            DriveGamepadPointer(*input, state, now - state.previousTime);
        ProcessMouseInput();
    }
    STVSensors::Update();
    // Stored last, so the steps above still measure from the previous pass. Using the time read at
    // the top makes intervals run from start to start.
    state.previousTime = now;
}
