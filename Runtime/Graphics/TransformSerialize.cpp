// The transform's serialized form: local rotation, position and scale, then the hierarchy links.
#include "Runtime/Serialize/ObjectSerializeRedirect.h"

#include <vector>

#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Transform.h"

template <class TransferFunction>
void Transform::Transfer(TransferFunction& transfer)
{
    Zelta::Component::Transfer(transfer);
    // An awake transform keeps its values in the hierarchy slot; the copies are refreshed first.
    if constexpr (TransferFunction::IsWriting())
        ApplyRuntimeToSerializedData();
    transfer.Transfer(m_LocalRotation, "m_LocalRotation");
    transfer.Transfer(m_LocalPosition, "m_LocalPosition");
    transfer.Transfer(m_LocalScale, "m_LocalScale");

    // The links are plain pointers in memory and references on disk. Only a read replaces them:
    // rewriting the links of a live transform would tear it out of its hierarchy.
    // A std::vector: readers value-initialise its elements before reading into them.
    std::vector<ImmediatePtr<Transform>, stl_allocator<ImmediatePtr<Transform>, kMemTempAllocId>> children;
    if constexpr (!TransferFunction::IsReading())
    {
        children.reserve(m_Children.size());
        for (Transform* child : m_Children)
            children.push_back(ImmediatePtr<Transform>(child));
    }
    ImmediatePtr<Transform> father(m_Father);
    transfer.Transfer(children, "m_Children");
    transfer.Transfer(father, "m_Father");
    if constexpr (TransferFunction::IsReading())
    {
        m_Children.clear();
        for (const ImmediatePtr<Transform>& child : children)
            if (child.Get() != nullptr)
                m_Children.push_back(child.Get());
        m_Father = father.Get();
    }
}

IMPLEMENT_OBJECT_SERIALIZE(Transform)
