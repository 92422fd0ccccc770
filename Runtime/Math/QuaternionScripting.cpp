/*
 * These wrappers fix the rotation order, clamp the interpolation factor and supply a fallback
 * rotation, and leave the arithmetic to the global math helpers.
 */
#include "Runtime/Math/QuaternionScripting.h"

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/EulerConversion.h"
#include "Runtime/Math/MathUtility.h"

namespace QuaternionScripting
{
Quaternionf EulerToQuaternion(const Vector3f& radians)
{
    return ::EulerToQuaternion(radians, math::kOrderZXY);
}

Quaternionf Slerp(const Quaternionf& a, const Quaternionf& b, float t)
{
    // The leading :: selects the global helper, not this function again.
    return ::Slerp(a, b, clamp01(t));
}

Quaternionf SlerpUnclamped(const Quaternionf& a, const Quaternionf& b, float t)
{
    return ::Slerp(a, b, t);
}

Quaternionf LookRotation(const Vector3f& forward, const Vector3f& up)
{
    Quaternionf q = Quaternionf::identity;
    if (LookRotationToQuaternion(forward, up, &q))
        return q;

    // From here on up is ignored. FromToQuaternion gets a unit direction: (0, 0, 5) becomes (0, 0,
    // 1).
    const float length = Magnitude(forward);
    if (length > Vector3f::epsilon)
        return FromToQuaternion(Vector3f::zAxis, forward / length);

    LogString("Look rotation viewing vector is zero");
    return Quaternionf::identity;
}
} // namespace QuaternionScripting
