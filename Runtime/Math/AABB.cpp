#include "Runtime/Math/AABB.h"

#include "Runtime/Math/Matrix4x4.h"

#include <cmath>

void TransformAABB(const AABB& box, const Matrix4x4f& matrix, AABB& result)
{
    // The new half size along each axis is the absolute projection of the old extent onto it.
    const Vector3f extent = box.m_Extent;
    Vector3f newExtent;
    for (int row = 0; row < 3; ++row)
        newExtent[row] = std::fabs(matrix.Get(row, 0)) * extent.x + std::fabs(matrix.Get(row, 1)) * extent.y +
                         std::fabs(matrix.Get(row, 2)) * extent.z;
    result.m_Center = matrix.MultiplyPoint3(box.m_Center);
    result.m_Extent = newExtent;
}
