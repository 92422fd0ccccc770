#pragma once
// Real joysticks for the gamepad slots: with ZELTA_GAMEPAD_JOYSTICKS set, a thread of the library
// opens the Linux joystick devices /dev/input/js0..js2 (or the paths its pattern names), plugs each
// into the slot of its number and feeds the slot with the device's button and axis events, so that
// a person at a window can play with a joystick. Devices that appear later are picked up; one that
// goes away is unplugged.
//
// ZELTA_GAMEPAD_JOYSTICKS: "1" for /dev/input/js%d; otherwise a path pattern with exactly one "%d"
// (and no other '%'), such as "/tmp/pads/js%d". Unset or empty: no joystick devices are read.

// From Gamepad_Create; does nothing when the setting is absent or malformed (which is reported).
void StartJoystickDevices();
// From Gamepad_Destroy: stops the thread and unplugs what it plugged.
void StopJoystickDevices();
