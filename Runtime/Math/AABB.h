/*
 * Offers the same box in two forms: the stored centre and half size, and corners that GetMin and
 * GetMax compute on request. Growing the box goes through corners, with SetMinMax turning the
 * result back into the stored form. Nothing here checks the sign of the extent.
 */
#pragma once
// Axis-aligned bounding box kept as centre and extent (half size); serialized as "m_Center", "m_Extent".
#include "Runtime/Math/MathFwd.h"
#include "Runtime/Math/Vector3.h"

class AABB
{
public:
    Vector3f m_Center;
    Vector3f m_Extent;

    constexpr AABB() = default;
    constexpr AABB(const Vector3f& center, const Vector3f& extent) : m_Center(center), m_Extent(extent) {}

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Center, "m_Center");
        transfer.Transfer(m_Extent, "m_Extent");
    }

    const Vector3f& GetCenter() const { return m_Center; }
    const Vector3f& GetExtent() const { return m_Extent; }
    Vector3f GetMin() const { return m_Center - m_Extent; }
    Vector3f GetMax() const { return m_Center + m_Extent; }
    Vector3f GetSize() const { return m_Extent * 2.0f; }

    void SetCenterAndExtent(const Vector3f& center, const Vector3f& extent)
    {
        m_Center = center;
        m_Extent = extent;
    }
    // On one axis, 2 and 6 give extent 2 and centre 4; the centre is built from the new extent, so
    // that is set first. A minimum above the maximum yields a negative extent, and IsInside then
    // rejects every point.
    void SetMinMax(const Vector3f& minimum, const Vector3f& maximum)
    {
        m_Extent = (maximum - minimum) * 0.5f;
        m_Center = minimum + m_Extent;
    }

    // Grows the box to hold point.
    void Encapsulate(const Vector3f& point) { SetMinMax(min(GetMin(), point), max(GetMax(), point)); }
    // Both corners are worked out from the old box before SetMinMax writes either field.
    void Encapsulate(const AABB& box) { SetMinMax(min(GetMin(), box.GetMin()), max(GetMax(), box.GetMax())); }
    // The amount is added to the full size: 2 moves each face out by 1. A negative amount shrinks
    // the box, with no stop at zero.
    void Expand(float amount) { m_Extent += Vector3f(amount, amount, amount) * 0.5f; }

    // Points exactly on a face count as inside.
    bool IsInside(const Vector3f& point) const
    {
        const Vector3f low = GetMin(), high = GetMax();
        return point.x >= low.x && point.x <= high.x && point.y >= low.y && point.y <= high.y &&
               point.z >= low.z && point.z <= high.z;
    }

    constexpr bool operator==(const AABB& box) const
    {
        return m_Center == box.m_Center && m_Extent == box.m_Extent;
    }
    constexpr bool operator!=(const AABB& box) const { return !(*this == box); }
};

// The axis-aligned box around box transformed by matrix.
void TransformAABB(const AABB& box, const Matrix4x4f& matrix, AABB& result);
