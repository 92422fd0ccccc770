// The transfer redirects of the object model's classes, and the game object's serialized form.
#include "Runtime/Serialize/ObjectSerializeRedirect.h"

#include <utility>

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/TagManager.h"

template <class TransferFunction>
void ComponentPair::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(component, "component");
    if (transfer.IsReading())
        typeIndex = component.Get() != nullptr ? component->GetRuntimeTypeIndex() : 0;
}

template <class TransferFunction>
void GameObject::Transfer(TransferFunction& transfer)
{
    EditorExtension::Transfer(transfer);
    transfer.SetVersion(5);
    // Copies keep their own components.
    if (!transfer.IsSerializingForCopy())
    {
        if (transfer.IsVersionSmallerOrEqual(4))
        {
            // Older layouts store (class identifier, component) pairs; the identifier is ignored.
            using OldPair = std::pair<int32_t, ImmediatePtr<Zelta::Component>>;
            std::vector<OldPair, stl_allocator<OldPair, kMemTempAllocId>> old;
            transfer.Transfer(old, "m_Component");
            m_Component.clear();
            for (OldPair& pair : old)
                if (pair.second.Get() != nullptr)
                    m_Component.push_back({pair.second->GetRuntimeTypeIndex(), pair.second});
        }
        else
        {
            transfer.Transfer(m_Component, "m_Component");
        }
    }
    transfer.Transfer(m_Layer, "m_Layer");
    // Files carry the name as a plain string; the object keeps it interned. Reading assigns it
    // directly: the rename callback is for names changed by scripts, not for loading.
    ZeltaStr name(m_Name.c_str());
    transfer.Transfer(name, "m_Name");
    if (transfer.IsReading())
        m_Name.Assign(name.c_str(), GetMemoryLabel());
    transfer.Transfer(m_Tag, "m_Tag");
    transfer.Transfer(m_IsActive, "m_IsActive");
    if (transfer.IsVersionSmallerOrEqual(3) && IsPersistent())
        m_IsActive = true;
}

IMPLEMENT_OBJECT_SERIALIZE(EditorExtension)
IMPLEMENT_OBJECT_SERIALIZE(GameManager)
IMPLEMENT_OBJECT_SERIALIZE(GlobalGameManager)
IMPLEMENT_OBJECT_SERIALIZE(LevelGameManager)
IMPLEMENT_OBJECT_SERIALIZE(NamedObject)
IMPLEMENT_OBJECT_SERIALIZE(Zelta::Component)
IMPLEMENT_OBJECT_SERIALIZE(Behaviour)
IMPLEMENT_OBJECT_SERIALIZE(GameObject)
IMPLEMENT_OBJECT_SERIALIZE(TagManager)
