// Repair of loaded transform data before waking: non-finite values, unnormalised rotations and
// parent/child links that disagree.
#include "Runtime/Graphics/Transform.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Graphics/TransformOwner.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
math::float4 ZeroNonFinite(math::float4 v, int components)
{
    for (int i = 0; i < components; ++i)
    {
        if (!std::isfinite(v[i]))
            v[i] = 0.0f;
    }
    return v;
}
} // namespace

void Transform::CheckConsistency()
{
    m_LocalPosition = math::Xyz(ZeroNonFinite(m_LocalPosition, 3));
    m_LocalScale = math::Xyz(ZeroNonFinite(m_LocalScale, 3));
    math::float4 q = ZeroNonFinite(m_LocalRotation, 4);
    const float length = std::sqrt(math::Dot4(q, q));
    m_LocalRotation = length < 0.00001f ? math::QuatIdentity() : q / math::Splat(length);

    if (m_Father != nullptr && m_Father->Find(this) == -1)
        m_Father->m_Children.push_back(this);

    const TransformOwnerCallbacks& owner = GetTransformOwnerCallbacks();
    TransformList repaired;
    for (Transform* child : m_Children)
    {
        if (child == nullptr)
        {
            ErrorStringObjectID("CheckConsistency: Transform child can't be loaded",
                                owner.getInstanceID(*this));
            continue;
        }
        if (child->m_Father != this)
        {
            ErrorStringObjectID("CheckConsistency: Transform child has another parent",
                                owner.getInstanceID(*child));
            continue;
        }
        if (std::find(repaired.begin(), repaired.end(), child) != repaired.end())
            continue;
        // Reported once per child however many extra links it had.
        if (std::count(m_Children.begin(), m_Children.end(), child) > 1)
            ErrorStringObjectID(
                "CheckConsistency: Transform child is linked multiple times to parent; removed "
                "extraneous links from parent",
                owner.getInstanceID(*child));
        repaired.push_back(child);
    }
    m_Children.swap(repaired);
}
