#pragma once
// Low-level destruction of objects: one at a time, unloading, and the pieces batch deletion reuses.
#include <cstdint>

#include "Runtime/BaseClasses/Object.h"

// Removes the object from the map and the persistent manager's file, then destroys it.
void DestroySingleObject(Object* object);
// The same without touching its file: a later dereference reloads it under the same identifier.
void UnloadObject(Object* object);
void DestroyWithoutLoadingButDontDestroyFromFile(int32_t instanceID);

// Destruction in two halves: everything that must run on the main thread under the creation lock
// (statistics, events, the map, the destroyed callback, MainThreadCleanup), then the destructor and
// the free, which batch deletion runs on its own thread.
void DeleteObjectInternalBeforeFree(Object* object);
void DeleteObjectInternalFree(Object* object);

ObjectDestroyedCallback GetObjectDestroyedCallback();

// Execution restrictions: a global bit set consulted before destroying immediately.
enum ExecutionRestrictions
{
    kNoRestriction = 0,
    // Set while physics contacts, animation events or validation callbacks run.
    kImmediateDestructionForbidden = 1,
    // Set by the persistent manager while it wakes one of its queues.
    kLoadingWakeInProgress = 4,
};
int SetExecutionRestrictions(int restrictions);
int GetExecutionRestrictions();
