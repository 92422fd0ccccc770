#pragma once
// The six Euler rotation orders. Each name lists the axes in the order in which their rotations are
// applied to a vector; the values are stored in files (animation curves' "m_RotationOrder").

namespace math
{
enum RotationOrder : int
{
    kOrderXYZ = 0,
    kOrderXZY = 1,
    kOrderYZX = 2,
    kOrderYXZ = 3,
    kOrderZXY = 4,
    kOrderZYX = 5,
    kRotationOrderCount = 6,
    // The order of the script-level Euler conversion and of animation curves by default.
    kOrderZeltaDefault = kOrderZXY,
};
} // namespace math
