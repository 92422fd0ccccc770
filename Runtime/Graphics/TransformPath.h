#pragma once
// Names of transforms along their parent chains ("/" separated game object names) and lookups by
// such paths.
#include "Runtime/Core/ZeltaStr.h"

class Transform;

// Names from the highest ancestor below relativeTo down to t; empty when t is relativeTo; from the
// root when relativeTo is null (or not an ancestor).
ZeltaStr CalculateTransformPath(const Transform& t, const Transform* relativeTo);
// Null on any mismatch and beyond 2000 levels of nesting.
Transform* FindRelativeTransformWithPath(Transform& t, const char* path, bool activeOnly);
Transform* FindActiveTransformWithPath(const char* path);
// Depth-first pre-order, root first, exact comparison.
Transform* FindTransformWithName(Transform& root, const char* name);
