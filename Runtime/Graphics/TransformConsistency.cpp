// Repair of loaded transform data before waking: non-finite values, unnormalised rotations and
// parent/child links that disagree.
#include "Runtime/Graphics/Transform.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "Runtime/BaseClasses/TypeRecords.h"
#include "Runtime/Graphics/TransformMathConversion.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
template <class T>
void ZeroNonFinite(T& v, int components)
{
    for (int i = 0; i < components; ++i)
    {
        if (!std::isfinite(v[i]))
            v[i] = 0.0f;
    }
}

// Viewed as the Object it surely is: the Transform view is what is in doubt.
bool IsTransformObject(Transform* link)
{
    return reinterpret_cast<Object*>(link)->IsDerivedFrom(&ZeltaTypes::Transform);
}
} // namespace

void Transform::CheckConsistency()
{
    Zelta::Component::CheckConsistency();
    ZeroNonFinite(m_LocalPosition, 3);
    ZeroNonFinite(m_LocalScale, 3);
    ZeroNonFinite(m_LocalRotation, 4);
    const float length = Magnitude(m_LocalRotation);
    m_LocalRotation = length < Vector3f::epsilon ? Quaternionf::identity : m_LocalRotation / length;

    // Loaded links are plain object pointers; one naming an object of another class is no link.
    if (m_Father != nullptr && !IsTransformObject(m_Father))
        m_Father = nullptr;
    if (m_Father != nullptr && m_Father->Find(this) == -1)
        m_Father->m_Children.push_back(this);

    TransformList repaired(kMemTransform);
    for (Transform* child : m_Children)
    {
        if (child == nullptr || !IsTransformObject(child))
        {
            ErrorStringObjectID("CheckConsistency: Transform child can't be loaded", GetInstanceID());
            continue;
        }
        if (child->m_Father != this)
        {
            ErrorStringObjectID("CheckConsistency: Transform child has another parent",
                                child->GetInstanceID());
            continue;
        }
        if (std::find(repaired.begin(), repaired.end(), child) != repaired.end())
            continue;
        // Reported once per child however many extra links it had.
        if (std::count(m_Children.begin(), m_Children.end(), child) > 1)
            ErrorStringObjectID(
                "CheckConsistency: Transform child is linked multiple times to parent; removed "
                "extraneous links from parent",
                child->GetInstanceID());
        repaired.push_back(child);
    }
    m_Children = std::move(repaired);
}
