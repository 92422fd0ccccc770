/*
 * Turns a clip matrix into six inward-facing planes of unit length, which the box tests and the
 * camera's shader values then use as signed distances.
 */
#include "Runtime/Camera/Culling/Frustum.h"

#include <cmath>

void Plane::Normalize()
{
    const float length = Magnitude(normal);
    // A zero normal has no direction; the plane is left as it is rather than divided by zero.
    if (length <= 0.0f)
        return;
    normal = normal / length;
    // Scaling both parts alike keeps the plane in place: normal (0, 0, 2) with distance 4 becomes
    // (0, 0, 1) with 2.
    distance /= length;
}

void ExtractProjectionPlanes(const Matrix4x4f& m, Plane planes[kPlaneCount])
{
    // Row 3 plus or minus rows 0, 1, 2: the clip-space inequalities written in the matrix's input space.
    const Vector4f r0 = m.GetRow(0), r1 = m.GetRow(1), r2 = m.GetRow(2), r3 = m.GetRow(3);
    const Vector4f rows[kPlaneCount] = {
        Vector4f(r3.x + r0.x, r3.y + r0.y, r3.z + r0.z, r3.w + r0.w), // left
        Vector4f(r3.x - r0.x, r3.y - r0.y, r3.z - r0.z, r3.w - r0.w), // right
        Vector4f(r3.x + r1.x, r3.y + r1.y, r3.z + r1.z, r3.w + r1.w), // bottom
        Vector4f(r3.x - r1.x, r3.y - r1.y, r3.z - r1.z, r3.w - r1.w), // top
        Vector4f(r3.x + r2.x, r3.y + r2.y, r3.z + r2.z, r3.w + r2.w), // near
        Vector4f(r3.x - r2.x, r3.y - r2.y, r3.z - r2.z, r3.w - r2.w), // far
    };
    for (int i = 0; i < kPlaneCount; ++i)
    {
        planes[i].normal = Vector3f(rows[i].x, rows[i].y, rows[i].z);
        planes[i].distance = rows[i].w;
        planes[i].Normalize();
    }
}
