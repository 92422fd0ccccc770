#pragma once
// Setters over many transforms at once, given by their slot handles: for systems that write every
// frame (animation, physics, particles), which hold handles rather than Transform objects.
#include <cstddef>

#include "Runtime/Graphics/TransformAccess.h"
#include "Runtime/Math/Vector3.h"

// Sets the local position of each transform as SetLocalPosition on each would, and with the same
// messages. The handles must be current when the call starts. Quiet slots (leaves nobody listens to)
// are written in place; the others are collected by instance identifier and set afterwards through
// their Transform, so that a message handler may move or destroy any transform of the batch.
void SetLocalPositions(const TransformAccess* transforms, const Vector3f* positions, size_t count);
