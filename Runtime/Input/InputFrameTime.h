#pragma once
// The frame's delta time that the input axes advance by. The time manager owns the clock; the player
// start-up hands its delta-time query to the input manager through this hook, so the input area needs
// no include of it. Until a source is set the delta time is 0 (axes then only follow key presses
// that snap, mouse deltas and joystick positions).
typedef float (*InputDeltaTimeFunction)();

// Null restores the default source (0).
void SetInputDeltaTimeFunction(InputDeltaTimeFunction function);
float GetInputDeltaTime();
