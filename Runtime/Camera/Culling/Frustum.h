#pragma once
// Culling planes taken from a clip matrix: each plane's normal points into the volume, so a point is
// inside when Dot(normal, p) + distance >= 0 for all six.
#include <cmath>

#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"

struct Plane
{
    Vector3f normal;
    float distance = 0.0f;

    float GetDistanceToPoint(const Vector3f& p) const { return Dot(normal, p) + distance; }
    void Normalize();
};

enum FrustumPlane
{
    kPlaneLeft = 0,
    kPlaneRight = 1,
    kPlaneBottom = 2,
    kPlaneTop = 3,
    kPlaneNear = 4,
    kPlaneFar = 5,
    kPlaneCount = 6,
};

// The six planes of the GL clip volume (-w <= x, y, z <= w) of `clip`, normalised.
void ExtractProjectionPlanes(const Matrix4x4f& clip, Plane planes[kPlaneCount]);

// False when the box lies wholly outside one of the planes; a box that touches or crosses the
// volume's edges counts as inside.
inline bool IntersectAABBPlanes(const AABB& box, const Plane* planes, int planeCount)
{
    for (int i = 0; i < planeCount; ++i)
    {
        const Plane& p = planes[i];
        const Vector3f& e = box.m_Extent;
        const float radius =
            std::abs(p.normal.x) * e.x + std::abs(p.normal.y) * e.y + std::abs(p.normal.z) * e.z;
        if (p.GetDistanceToPoint(box.m_Center) + radius < 0.0f)
            return false;
    }
    return true;
}
