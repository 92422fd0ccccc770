#pragma once
// What zelta-inspect scene shares between its hierarchy view and its JSON view.
#include <cstdio>
#include <vector>

#include "Runtime/BaseClasses/BaseClassesFwd.h"
#include "Runtime/Core/ZeltaStr.h"

// A name as one printable line: backslash, control bytes and DEL come out as escapes ("\n", "\t",
// "\\", "\xNN"); other bytes (UTF-8 text) are written as they are.
ZeltaStr EscapeInspectName(const char* name);

// Every live object with a file identity, ordered by file and then by local identifier.
struct LoadedObject
{
    Object* object;
    int32_t fileIndex;
    int64_t localIdentifier;
};
using LoadedObjectList = std::vector<LoadedObject>;
LoadedObjectList CollectLoadedObjects();

// The JSON view: every loaded object with the fields its class transfers. False when an object
// could not be printed (said on standard error; the others are still printed).
bool PrintLoadedObjectsJson(std::FILE* out, const char* scenePath, const LoadedObjectList& objects);
