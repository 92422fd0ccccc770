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

// Destroys the object through DestroyObjectHighLevel after `seconds`, from the delayed call manager
// (also when the manager is cleared first). With a delay of 0 or less behaviours stop at once: a
// behaviour is disabled, and for a game object every behaviour on it and on its direct children.
bool DestroyObjectDelayed(Object* object, float seconds);
// The mode of the delayed destruction calls: fixed step, frame, and run when the queue is cleared.
inline constexpr int kDelayedDestroyMode = 67;
