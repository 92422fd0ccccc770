#pragma once
// References to what the player has built in ("builtin:Cube", "builtin:Default-Material", ...):
// where each object is in the built-in resource files, under the paths the player maps them from.
#include "Tools/Build/BuildContext.h"

// Prefix of a reference name that names a built-in object.
inline constexpr const char* kBuiltinReferencePrefix = "builtin:";

// The built-in object `name` (without the prefix) as a reference target. False when there is none.
bool FindBuiltinReference(const char* name, BuildTarget& target);

// The names it knows, for error messages ("Cube, Sphere, ...").
ZeltaStr ListBuiltinReferences();
