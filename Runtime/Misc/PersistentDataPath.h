#pragma once
// Where the player keeps what outlives a run: the application storage folder the host names, then
// "_persist", then the product name of the player settings.
#include <string_view>

#include "Runtime/Core/ZeltaStr.h"

// The host's application storage folder (the second argument of Game_Main).
void SetAppStoragePath(std::string_view path);
const ZeltaStr& GetAppStoragePath();

// Empty without an application storage folder.
ZeltaStr GetPersistentDataPath();
// The same, created with its parents when missing; empty when it cannot be made.
ZeltaStr GetAppSpecificPersistentDataPath();

// The product name comes from the game's data and becomes a folder name: reduced to one path
// component that cannot leave its parent (no separators, no "." or "..", no control characters).
ZeltaStr MakeSafePathComponent(std::string_view name);
