#pragma once
// The first managers start-up loads, before the graphics device exists: the settings the rest of
// start-up reads. The global game managers file stores manager slot i as local file ID i + 1.
#include "Runtime/Core/ZeltaStr.h"

// Loads player settings, input manager, build settings, graphics settings, quality settings and the
// start-up methods, in that order, from the global game managers file `path` into their slots.
// Empty on success, else the error text (start-up logs it and fails).
ZeltaStr PlayerLoadSettingsAndInput(const char* path);
