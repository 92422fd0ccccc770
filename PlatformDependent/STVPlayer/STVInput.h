#pragma once
// The TV's input: the remote's keys, its touch pad and pointer, the motion remote's sensors, the
// camera's two-hand tracking and the gamepads, turned into the input manager's state once per host
// loop iteration (InputProcess, before the player loop). Main thread only.
#include <vector>

#include "Runtime/Core/ZeltaStr.h"

namespace STVInput
{
enum TouchPadMode
{
    kTouchPadOff = 0,
    kTouchPadJoystick = 1, // the touch pad acts as joystick 1
    kTouchPadPointer = 2,  // the touch pad moves the pointer
};

enum GestureMode
{
    kGestureOff = 0,
    kGestureTouch = 1,
    kGestureTwoHand = 2,
};

enum GamePadMode
{
    kGamePadNormal = 0,
    kGamePadPointer = 1, // the gamepad drives the pointer
};

// Each returns false (keeping the previous mode) when the host cannot deliver what the mode needs.
bool SetTouchPadMode(int mode);
int GetTouchPadMode();
void SetGestureMode(int mode);
int GetGestureMode();
void SetGamePadMode(int mode);
int GetGamePadMode();
// 0 no remote with a touch pad, 1 a touch-pad remote, 2 a motion remote (an air mouse).
int GetRemoteControllerType();
bool GetAirMouseConnected();
bool GetGestureWorking();
} // namespace STVInput

// Set by the Smart Hub key together with the quit flags: the player then exits with code 100.
extern bool gIsSmartHubButtonPushed;
// The exit code of a quit through the remote: 100 after the Smart Hub key, else 0.
int GetRemoteQuitExitCode();

// Start-up: creates the gamepad reader; with an air mouse connected, starts the sensors.
void InputInit();
// Once per host loop iteration, before the player loop.
void InputProcess();
// Shut-down: every mode back to 0, sensors off, the gamepad reader deleted.
void InputShutdown();
// Focus lost: the input manager's axes and keys are reset.
void ResetInput();
void ResetInputAfterPause();

using JoystickNameList = std::vector<ZeltaStr>;
// "SamsungTV Touchpad" first in touch-pad mode 1, then the connected gamepads in slot order.
void GetJoystickNames(JoystickNameList& names);
