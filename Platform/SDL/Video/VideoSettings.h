#pragma once
// The video settings of ZeltaSDLControl.h, resolved against their environment defaults.
#include "Platform/SDL/ZeltaSDLControl.h"

// AUTO resolves to WINDOW when DISPLAY is set and ZELTA_HEADLESS is not "1", else HEADLESS.
ZeltaSDLVideoBackend ResolveVideoBackend();
bool WantsExactGLES2();
// Whether the backend was left to the environment (a window that cannot open then falls back).
bool VideoBackendIsAutomatic();
