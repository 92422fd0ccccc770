/*
 * Implements the vector operations that need branches for degenerate input: building perpendicular
 * vectors, stepping towards a target and interpolating by angle. The angular functions split each
 * vector into direction and length, rotate the unit direction about an axis and scale it by a
 * separately computed length. Where no turning axis can be found, because a vector is too short or
 * the directions nearly coincide, they fall back to straight-line movement.
 */
#include "Runtime/Math/Vector3.h"

#include "Runtime/Math/MathUtility.h"
#include "Runtime/Math/Matrix3x3.h"

#include <cmath>

namespace
{
// Lengths and dot products beyond these count as zero or as parallel in the vector helpers.
constexpr float kVectorMinLength = 0.00001f;
// A cosine of 0.99999 is an angle of about 0.0045 radians, or a quarter of a degree.
constexpr float kParallelDot = 0.99999f;

// Moves a length towards target by at most maxDelta.
float MoveLengthTowards(float current, float target, float maxDelta)
{
    // From 2 towards 5 with maxDelta 1 the result is 3; from 2 towards 0 it is 1.
    const float delta = target - current;
    if (delta > 0.0f)
        return current + FloatMin(delta, maxDelta);
    return current - FloatMin(-delta, maxDelta);
}

// The callers here pass a unit direction and a unit axis and multiply the result by the wanted
// length afterwards.
Vector3f RotateAbout(const Vector3f& v, const Vector3f& axis, float radians)
{
    Matrix3x3f rotation;
    rotation.SetAxisAngle(axis, radians);
    return rotation.MultiplyVector3(v);
}
} // namespace

Vector3f OrthoNormalVectorFast(const Vector3f& n)
{
    // For a unit n, this choice keeps the divisor at about 0.707 or more in either branch. For
    // example (0, 0, 1) gives (0, -1, 0), and (1, 0, 0) gives (0, 1, 0).
    if (std::fabs(n.z) > 0.70710677f)
    {
        const float length = std::sqrt(n.y * n.y + n.z * n.z);
        return Vector3f(0.0f, -n.z / length, n.y / length);
    }
    const float length = std::sqrt(n.x * n.x + n.y * n.y);
    // A zero vector (or one shorter than float precision can square) has every direction perpendicular
    // to it; dividing by its zero length would give NaN.
    if (length == 0.0f)
        return Vector3f::xAxis;
    return Vector3f(-n.y / length, n.x / length, 0.0f);
}

void OrthoNormalize(Vector3f* a, Vector3f* b)
{
    // a must be unit length before its share is subtracted from b, as the projection relies on
    // that. With a = (2, 0, 0) and b = (3, 4, 0), a becomes (1, 0, 0), b is cut to (0, 4, 0) and
    // ends as (0, 1, 0).
    const float aLength = Magnitude(*a);
    *a = aLength > kVectorMinLength ? *a / aLength : Vector3f::xAxis;

    *b -= *a * Dot(*a, *b);
    // Almost nothing is left of b when it was parallel to a or zero, so a perpendicular is made
    // from a alone.
    const float bLength = Magnitude(*b);
    *b = bLength < kVectorMinLength ? OrthoNormalVectorFast(*a) : *b / bLength;
}

Vector3f MoveTowards(const Vector3f& current, const Vector3f& target, float maxDistance)
{
    const Vector3f delta = target - current;
    const float squaredDistance = SqrMagnitude(delta);
    // Returning target itself makes the last step land exactly, without rounding error.
    if (squaredDistance <= maxDistance * maxDistance)
        return target;
    const float distance = std::sqrt(squaredDistance);
    if (distance <= kVectorMinLength)
        return current;
    // From the origin towards (3, 4, 0) with maxDistance 1, the distance is 5 and the step is
    // (0.6, 0.8, 0).
    return current + delta * (maxDistance / distance);
}

Vector3f RotateTowards(const Vector3f& current, const Vector3f& target, float maxRadians,
                       float maxMagnitudeDelta)
{
    const float currentLength = Magnitude(current);
    const float targetLength = Magnitude(target);
    if (currentLength > kVectorMinLength && targetLength > kVectorMinLength)
    {
        const Vector3f currentDirection = current / currentLength;
        const Vector3f targetDirection = target / targetLength;
        const float cosine = Dot(currentDirection, targetDirection);
        // Nearly equal directions have a cross product too short to give a reliable axis, so they
        // go to MoveTowards below.
        if (cosine <= kParallelDot)
        {
            const float length = MoveLengthTowards(currentLength, targetLength, maxMagnitudeDelta);
            if (cosine < -kParallelDot)
            {
                // Opposite directions have no turning plane of their own; any perpendicular axis will do.
                const Vector3f axis = OrthoNormalVectorFast(currentDirection);
                return RotateAbout(currentDirection, axis, maxRadians) * length;
            }
            // The smaller angle stops the turn at target: for directions 1.57 radians apart and
            // maxRadians 1, it turns by 1.
            const float angle = FloatMin(AcosClamped(cosine), maxRadians);
            const Vector3f axis = Normalize(Cross(currentDirection, targetDirection));
            return RotateAbout(currentDirection, axis, angle) * length;
        }
    }
    return MoveTowards(current, target, maxMagnitudeDelta);
}

Vector3f Slerp(const Vector3f& a, const Vector3f& b, float t)
{
    const float aLength = Magnitude(a);
    const float bLength = Magnitude(b);
    if (aLength >= kVectorMinLength && bLength >= kVectorMinLength)
    {
        // Dividing by both lengths lets a and b have any length above the minimum.
        const float cosine = Dot(a, b) / (aLength * bLength);
        if (cosine <= kParallelDot)
        {
            const Vector3f aDirection = a / aLength;
            const float length = Lerp(aLength, bLength, t);
            if (cosine < -kParallelDot)
            {
                const Vector3f axis = OrthoNormalVectorFast(aDirection);
                // Opposite directions are half a circle apart, hence t times pi.
                return RotateAbout(aDirection, axis, t * kPI) * length;
            }
            const Vector3f axis = Normalize(Cross(a, b));
            // With a = (2, 0, 0), b = (0, 4, 0) and t = 0.5, the direction turns 45 degrees and
            // the length is 3, giving about (2.12, 2.12, 0).
            return RotateAbout(aDirection, axis, t * AcosClamped(cosine)) * length;
        }
    }
    return Lerp(a, b, t);
}
