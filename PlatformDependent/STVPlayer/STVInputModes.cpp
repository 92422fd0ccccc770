// The touch-pad, gesture and gamepad modes and what the host can deliver for them.
#include "Platform/TVHost/GPEventManager.h"
#include "Platform/TVHost/GPGestureRecognition.h"
#include "PlatformDependent/STVPlayer/STVInput.h"
#include "PlatformDependent/STVPlayer/STVInputState.h"
#include "PlatformDependent/STVPlayer/STVSensors.h"
#include "Runtime/Input/InputManager.h"

using namespace GPlayerEventManager;

namespace
{
// After a touch-pad mode change the host's events of the old mode are still queued; these frames
// throw them away.
constexpr int kFlushFrames = 10;

// Without an event manager the answer is no, so the modes that need host events are refused.
bool Query(IGPEventManager* events, int kind)
{
    return events != nullptr && events->GP_QueryEvent(kind);
}

void Enable(IGPEventManager* events, int kind)
{
    if (events != nullptr)
        events->GP_EnableEvent(kind);
}

void Disable(IGPEventManager* events, int kind)
{
    if (events != nullptr)
        events->GP_DisableEvent(kind);
}

// Touch events take two steps, enabling the kind and then starting the manager; the other kinds in
// this file are only enabled.
void EnableTouch(IGPEventManager* events)
{
    if (events == nullptr)
        return;
    events->GP_EnableEvent(kGPEventKindTouch);
    events->GP_Start();
}
} // namespace

namespace
{
STVInputState s_State;
}

STVInputState& GetSTVInputState()
{
    return s_State;
}

void ResetSTVInputState()
{
    // Resets the record only; keys already down in the input manager are not released here.
    s_State = STVInputState();
}

// Both touch kinds are switched off before the new mode enables what it needs, so no kind of the
// old mode stays on. A value outside the three modes returns false.
bool STVInput::SetTouchPadMode(int mode)
{
    STVInputState& state = GetSTVInputState();
    // Asking for the current mode succeeds without touching the sensors or starting a flush.
    if (mode == state.touchPadMode)
        return true;
    STVSensors::Disable();
    IGPEventManager* events = IGPEventManager::GP_GetInstance();
    Disable(events, kGPEventKindTouch);
    Disable(events, kGPEventKindRawTouchPad);
    bool result = false;
    if (mode == kTouchPadJoystick)
    {
        if (Query(events, kGPEventKindRawTouchPad))
        {
            Enable(events, kGPEventKindRawTouchPad);
            state.touchPadMode = mode;
            result = true;
        }
    }
    else if (mode == kTouchPadPointer)
    {
        if (Query(events, kGPEventKindTouch))
        {
            EnableTouch(events);
            state.touchPadMode = mode;
            result = true;
        }
        // Pointer mode accepts either source, and one is enough for success. A motion remote is
        // type 2 and gets no raw touches here, which fits UpdateRawInput: outside joystick mode it
        // ignores them while an air mouse is connected.
        if (GetRemoteControllerType() == 1 && Query(events, kGPEventKindRawTouchPad))
        {
            Enable(events, kGPEventKindRawTouchPad);
            state.touchPadMode = mode;
            result = true;
        }
    }
    else if (mode == kTouchPadOff)
    {
        state.touchPadMode = mode;
        result = true;
    }
    // The count restarts with each change, so after two quick changes the ten passes run from the
    // later one.
    state.flushCounter = kFlushFrames;
    if (InputManager* input = GetInputManagerPtr())
    {
        // The OK key presses kKeyMouse0 in pointer mode and kKeyReturn otherwise. If the mode
        // changes while OK is held, its release goes to the other key, so both are let go here.
        input->SetKeyState(kKeyMouse0, false);
        input->SetKeyState(kKeyReturn, false);
    }
    return result;
}

int STVInput::GetTouchPadMode()
{
    return GetSTVInputState().touchPadMode;
}

// There is no result to check: when the host lacks the events, gestureMode keeps its value, and
// GetGestureMode tells the caller.
void STVInput::SetGestureMode(int mode)
{
    STVInputState& state = GetSTVInputState();
    if (mode == state.gestureMode)
        return;
    STVSensors::Disable();
    IGPEventManager* events = IGPEventManager::GP_GetInstance();
    if (mode == kGestureTouch)
    {
        if (Query(events, kGPEventKindTouch))
        {
            EnableTouch(events);
            state.gestureMode = mode;
        }
    }
    else if (mode == kGestureTwoHand)
    {
        if (Query(events, kGPEventKindHandGesture))
        {
            Enable(events, kGPEventKindHandGesture);
            state.gestureMode = mode;
        }
    }
    else if (mode == kGestureOff)
    {
        // The touch pad in pointer mode on a motion remote still needs the touch events.
        if (!(GetAirMouseConnected() && state.touchPadMode == kTouchPadPointer))
            Disable(events, kGPEventKindTouch);
        Disable(events, kGPEventKindHandGesture);
        state.gestureMode = mode;
    }
}

int STVInput::GetGestureMode()
{
    return GetSTVInputState().gestureMode;
}

// This mode needs nothing from the host, so both valid values are accepted at once; others are
// ignored.
void STVInput::SetGamePadMode(int mode)
{
    if (mode == kGamePadNormal || mode == kGamePadPointer)
        GetSTVInputState().gamePadMode = mode;
}

int STVInput::GetGamePadMode()
{
    return GetSTVInputState().gamePadMode;
}

// The host is asked on each call and nothing is cached. The motion sensors are tested first, so a
// remote that reports both sensors and a touch pad counts as 2.
int STVInput::GetRemoteControllerType()
{
    IGPEventManager* events = IGPEventManager::GP_GetInstance();
    if (Query(events, kGPEventKindAccelerometer) && Query(events, kGPEventKindGyroscope))
        return 2;
    return Query(events, kGPEventKindRawTouchPad) ? 1 : 0;
}

bool STVInput::GetAirMouseConnected()
{
    return GetRemoteControllerType() == 2;
}

bool STVInput::GetGestureWorking()
{
    using GPlayerGestureRecognition::IGPGestureRecognition;
    IGPGestureRecognition* gestures = IGPGestureRecognition::GetInstance();
    if (gestures == nullptr)
        return false;
    // The state is copied out before the instance is released, so the pointer is not used
    // afterwards. A null instance is not released.
    const int state = gestures->GetState();
    IGPGestureRecognition::ReleaseInstance();
    return state != GPlayerGestureRecognition::kGPGestureNotWorking;
}
