#pragma once
// The player-wide state of the TV input code, shared by its files. Main thread only.
#include "Runtime/Math/Vector2.h"

union SDL_Event;
class InputManager;

struct STVInputState
{
    Vector2f pointer; // pixels, origin bottom left
    Vector2f pointerDelta;
    int touchPadMode = 0;
    int gestureMode = 0;
    int gamePadMode = 0;
    // Frames whose platform events are discarded after a touch-pad mode change.
    int flushCounter = 0;
    Vector2f lastTouch; // normalised, origin bottom left
    bool lastTouchWasRelease = false;
    double previousTime = 0.0;
    bool hasPreviousTime = false;
    bool mouse0Reported = false;
    // Who holds keys 370 and 371 (joystick 2 buttons 0 and 1): the two-hand tracking and gamepad
    // slot 0 in touch-pad mode 1 both write them; the key is down while either holds it.
    bool handHolds[2] = {};
    bool padHolds[2] = {};
};

STVInputState& GetSTVInputState();
// Back to the start-up state (InputInit does this).
void ResetSTVInputState();

// Sources of keys that two inputs share.
enum STVKeySource
{
    kKeySourceHand = 0,
    kKeySourceGamepad = 1,
};
// Sets a key for one source; keys 370 and 371 stay down while the other source holds them.
void SetSourceKeyState(InputManager& input, int code, bool down, STVKeySource source);

// The steps of InputProcess, in its files.
void ProcessKey(const SDL_Event& event, bool down);
void UpdateTwoHandInput(const SDL_Event& event);
void UpdateRawInput(const SDL_Event& event, double now);
void UpdateMouseMotionInput(const SDL_Event& event);
void ProcessMouseInput();
// Hands back the host buffers a sensor event carries (null pointers are skipped).
void FreeSensorEventBuffers(const SDL_Event& event);
