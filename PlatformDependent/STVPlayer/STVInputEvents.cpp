// The pointer, touch-pad and two-hand events of one input pass, and the mouse state they produce.
#include "Platform/SDL/SDLEvents.h"
#include "PlatformDependent/STVPlayer/STVInput.h"
#include "PlatformDependent/STVPlayer/STVInputHooks.h"
#include "PlatformDependent/STVPlayer/STVInputState.h"
#include "Runtime/Input/InputManager.h"

namespace
{
// The touch pad reports 0..1024 on both axes; the camera reports hands in a 1920 x 1080 image.
constexpr float kTouchPadRange = 1024.0f;
constexpr float kHandImageWidth = 1920.0f;
constexpr float kHandImageHeight = 1080.0f;
constexpr int kTouchMove = 3;
constexpr int kTouchRelease = 2;

float Clamp(float value, float low, float high)
{
    return value < low ? low : (value > high ? high : value);
}

bool HandClosed(uint16_t state)
{
    return state == 2 || state == 4;
}

// Hand 0 drives axes 2 and 3 of joystick 2, hand 1 axes 4 and 5. A pixel coordinate maps onto
// -1..1: x = 480 gives 2 * 480 / 1920 - 1 = -0.5. The y axis is not flipped, so y = 0 gives -1.
void UpdateHand(InputManager& input, int hand, uint16_t x, uint16_t y, uint16_t state)
{
    const int firstAxis = 2 + 2 * hand;
    input.SetJoystickPosition(2, firstAxis, 2.0f * x / kHandImageWidth - 1.0f);
    input.SetJoystickPosition(2, firstAxis + 1, 2.0f * y / kHandImageHeight - 1.0f);
    // Keys 370 and 371 can also be held by a gamepad, so an opening hand must not write the key
    // directly.
    SetSourceKeyState(input, 370 + hand, HandClosed(state), kKeySourceHand);
}
} // namespace

// A hand that is not valid is left alone: its axes and key keep what its last valid event gave
// them.
void UpdateTwoHandInput(const SDL_Event& event)
{
    InputManager* input = GetInputManagerPtr();
    if (input == nullptr)
        return;
    const SDL_HostTwoHandEvent& hands = event.twoHand;
    if (hands.firstValid != 0)
        UpdateHand(*input, 0, hands.firstX, hands.firstY, hands.firstState);
    if (hands.secondValid != 0)
        UpdateHand(*input, 1, hands.secondX, hands.secondY, hands.secondState);
}

// In joystick mode the finger's position becomes joystick 1's axes directly. In the other modes a
// move shifts the pointer by the finger's travel, unless an air mouse is connected.
void UpdateRawInput(const SDL_Event& event, double now)
{
    STVInputState& state = GetSTVInputState();
    const SDL_HostRawTouchEvent& touch = event.rawTouch;
    if (state.touchPadMode == STVInput::kTouchPadJoystick)
    {
        if (InputManager* input = GetInputManagerPtr())
        {
            // x = 768 gives 2 * 768 / 1024 - 1 = 0.5.
            input->SetJoystickPosition(1, 0, 2.0f * touch.x / kTouchPadRange - 1.0f);
            input->SetJoystickPosition(1, 1, 2.0f * touch.y / kTouchPadRange - 1.0f);
        }
    }
    else if (!STVInput::GetAirMouseConnected())
    {
        const Vector2f touchPosition(touch.x / kTouchPadRange, 1.0f - touch.y / kTouchPadRange);
        if (touch.state == kTouchMove)
        {
            const float width = static_cast<float>(STVScreenWidth());
            const float height = static_cast<float>(STVScreenHeight());
            // At 1920 pixels and 1/60 s the scale is 1920 / 60 * 30 = 960, so travel over a tenth
            // of the pad moves the pointer 96 pixels. The width scales both axes, and on the very
            // first pass the elapsed time, and so the scale, is 0.
            const float scale = width * static_cast<float>(now - state.previousTime) * 30.0f;
            state.pointerDelta = (touchPosition - state.lastTouch) * scale;
            state.pointer = state.pointer + state.pointerDelta;
            state.pointer.x = Clamp(state.pointer.x, 0.0f, width);
            state.pointer.y = Clamp(state.pointer.y, 0.0f, height);
        }
        // Stored for every touch state, so a move is measured from the latest touch handled,
        // whatever its kind.
        state.lastTouch = touchPosition;
    }
    state.lastTouchWasRelease = touch.state == kTouchRelease;
}

void UpdateMouseMotionInput(const SDL_Event& event)
{
    STVInputState& state = GetSTVInputState();
    const SDL_MouseMotionEvent& motion = event.motion;
    const int width = STVScreenWidth();
    const int height = STVScreenHeight();
    // SDL counts y from the top; the engine's pointer counts from the bottom.
    state.pointer.x = static_cast<float>(motion.x < width ? motion.x : width);
    // Capping motion.y at the height first keeps the result from going below 0; motion.y = 100 on
    // a 1080-pixel screen gives 980.
    state.pointer.y = static_cast<float>(height - (motion.y < height ? motion.y : height));
    state.pointerDelta = Vector2f(static_cast<float>(motion.xrel), -static_cast<float>(motion.yrel));
}

// Must follow the steps that move the pointer or press kKeyMouse0, because it publishes their
// combined result.
void ProcessMouseInput()
{
    InputManager* input = GetInputManagerPtr();
    if (input == nullptr)
        return;
    STVInputState& state = GetSTVInputState();
    input->SetMousePosition(state.pointer);
    const Vector4f delta(state.pointerDelta.x, state.pointerDelta.y, 0.0f, 0.0f);
    input->SetMouseDelta(delta);
    const bool mouse0 = input->GetKey(kKeyMouse0);
    const bool mouse1 = input->GetKey(kKeyMouse0 + 1);
    // The squared length is compared, so a move counts from just over 0.001 pixels.
    if (delta.x * delta.x + delta.y * delta.y + delta.z * delta.z + delta.w * delta.w > 1e-6f)
    {
        STVGUIEvent move;
        move.type = (mouse0 || mouse1) ? STVGUIEvent::kMouseDrag : STVGUIEvent::kMouseMove;
        move.button = mouse1 ? 1 : 0;
        move.position = state.pointer;
        move.delta = state.pointerDelta;
        STVQueueGUIEvent(move);
    }
    // Several inputs write kKeyMouse0, so clicks are found by comparing the key with the state
    // last reported, which gives one GUI event per change.
    if (mouse0 != state.mouse0Reported)
    {
        STVGUIEvent press;
        press.type = mouse0 ? STVGUIEvent::kMouseDown : STVGUIEvent::kMouseUp;
        press.button = 0;
        press.position = state.pointer;
        STVQueueGUIEvent(press);
        state.mouse0Reported = mouse0;
    }
}
