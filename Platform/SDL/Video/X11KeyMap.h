#pragma once
// The X11 keyboard standing in for the TV remote (the table is in SDLKeys.h).

// The platform key code of an X11 keysym, or 0 (SDLK_UNKNOWN) for a key that is not reported.
int PlatformKeyFromKeysym(unsigned long keysym);
