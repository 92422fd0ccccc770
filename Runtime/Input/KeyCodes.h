#pragma once
// Key codes and their names. Codes 0..322 follow the SDL 1.2 key numbering; the engine adds the mouse
// buttons (323..329), the buttons of any joystick (330..349) and the buttons of joysticks 1..11
// (350..569, joystick N button B is 330 + 20 N + B). Data files and scripts name keys by these names.
#include "Runtime/Core/ZeltaStr.h"

enum
{
    kKeyCount = 570,
    kKeyMouse0 = 323,
    kMouseButtonCount = 7,
    kKeyJoystickButtonFirst = 330,
    kJoystickButtonsPerJoystick = 20,
    // Joystick 0 stands for any joystick; 1..11 are the real ones.
    kJoystickCount = 12,
    kJoystickAxisCount = 28,
    kKeyUpArrow = 273,
    kKeyDownArrow = 274,
    kKeyRightArrow = 275,
    kKeyLeftArrow = 276,
    kKeyReturn = 13,
    kKeyEscape = 27,
};

// Builds the name table; lookups build it on first use too, so calling this is optional.
void SetupKeyNameMapping();
// Frees the name table (class clean-up); a later lookup builds it again.
void CleanupKeyNameMapping();

// The code of a key name, 0 for an unknown name (and for "").
int StringToKey(const char* name);
int StringToKey(const ZeltaStr& name);
// The name of a code, "" for codes without a name and for codes outside 0..569.
const ZeltaStr& KeyToString(int code);

// "joystick %d button %d", or "joystick button %d" for joystick 0.
ZeltaStr GetJoystickButtonName(int joystick, int button);
// The code named by GetJoystickButtonName's text, 0 when the name is unknown.
int JoystickButtonToKey(const ZeltaStr& name);
// The code of a joystick's button (joystick 0..11, button 0..19), 0 when either is out of range.
int JoystickButtonKey(int joystick, int button);
