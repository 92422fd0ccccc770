#pragma once
// High-level destruction: the checks that keep a hierarchy consistent while it is torn down, then
// batch deletion of whole game object hierarchies.
#include "Runtime/BaseClasses/BaseClassesFwd.h"

// False when the destruction was refused (the reason is logged against the object).
bool DestroyObjectHighLevel(Object* object, bool forceDestroy = false);
bool DestroyGameObjectHierarchy(GameObject& gameObject);
// Destroys the children of the transform's game object, then detaches it from its parent.
bool DestroyTransformComponentAndChildHierarchy(GameObject& transformOwner);
// Unloads a hierarchy without touching its files.
void UnloadGameObjectHierarchy(GameObject& gameObject);

// Delayed destruction goes through the delayed call manager, which registers here how it schedules
// a destruction of the identifier after `seconds`.
using DelayedDestroyScheduler = void (*)(int instanceID, float seconds);
void SetDelayedDestroyScheduler(DelayedDestroyScheduler scheduler);
// The script-facing form: with a delay of 0 or less behaviours stop at once; false when no
// scheduler exists (nothing is destroyed then).
bool DestroyObjectDelayed(Object* object, float seconds);
