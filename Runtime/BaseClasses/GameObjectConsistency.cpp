// Repair of a game object's component list after loading.
#include "Runtime/BaseClasses/GameObject.h"

#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/TypeRecords.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/StringFormat.h"

void GameObject::CheckConsistency()
{
    EditorExtension::CheckConsistency();
    const int32_t id = GetInstanceID();
    // The index moves on only for an entry that is kept; after an erase the next entry has slid
    // into slot i and is examined there.
    for (size_t i = 0; i < m_Component.size();)
    {
        Zelta::Component* component = m_Component[i].component;
        if (component == nullptr)
        {
            // The only name left is the one of the recorded type.
            const uint32_t typeIndex = m_Component[i].typeIndex;
            const RTTI::RuntimeTypeArray& types = RTTI::ms_runtimeTypes;
            // The recorded index may lie beyond the type table, in which case the general word is
            // used.
            const char* name = typeIndex < types.count ? types.types[typeIndex]->GetName() : "Component";
            ErrorStringObjectID(Format("Failed to load component (%s)! Removing it!", name), id);
            m_Component.erase(m_Component.begin() + i);
            continue;
        }
        // Loaded links are plain object pointers: one that names an object of another class (damaged or
        // mismatched data) must go before anything calls it as a component.
        // Viewed as the Object it surely is: the Component view is what is in doubt.
        if (!reinterpret_cast<Object*>(component)->IsDerivedFrom(&ZeltaTypes::Component))
        {
            ErrorStringObjectID("Component could not be loaded when loading game object. Cleaning up!", id);
            m_Component.erase(m_Component.begin() + i);
            continue;
        }
        // The first entry of a component wins: for A, B, A the third entry is compared with slot
        // 0, found equal and erased.
        bool duplicate = false;
        for (size_t j = 0; j < i && !duplicate; ++j)
            duplicate = m_Component[j].component == component;
        if (duplicate)
        {
            ErrorStringObjectID(
                Format("Object %s (named '%s') has multiple entries of the same %s component. "
                       "Removing it!",
                       GetClassName(), GetName(), component->GetClassName()),
                id);
            m_Component.erase(m_Component.begin() + i);
            continue;
        }
        component->CalculateCachedTypeIndex();
        // Type queries read this stored index and not the component, so whatever was loaded is
        // replaced by the component's own, freshly calculated one.
        m_Component[i].typeIndex = component->GetRuntimeTypeIndex();
        if (component->GetGameObjectPtr() == nullptr)
        {
            ErrorStringObjectID(Format("Component (%s) has a broken GameObject reference. Fixing!",
                                       component->GetClassName()),
                                id);
            component->SetGameObjectInternal(this);
        }
        else if (component->GetGameObjectPtr() != this)
        {
            // The component names another game object as its owner, so only the entry here goes;
            // the component is neither destroyed nor relinked.
            ErrorStringObjectID(
                Format("Failed to load component (%s)! Removing it!", component->GetClassName()), id);
            component->SetHideFlags(61);
            m_Component.erase(m_Component.begin() + i);
            continue;
        }
        ++i;
    }
    SetSupportedMessagesDirty();
    // Must follow the loop, since it calls into the entries without a null or class test.
    EnsureUniqueTransform();
}

// Leaves the transform in slot 0 and tries to add one where none is found. Extra ones are merged
// and destroyed, except on a persistent game object, where they are reported once and stay.
void GameObject::EnsureUniqueTransform()
{
    int first = -1;
    for (int i = 0; i < GetComponentCount(); ++i)
    {
        if (m_Component[i].component->IsDerivedFrom(&ZeltaTypes::Transform))
        {
            first = i;
            break;
        }
    }
    if (first < 0)
    {
        ErrorStringObjectID("Transform component could not be found on game object. Adding one!",
                            GetInstanceID());
        if (Zelta::Component* added = AddComponent(*this, kClassTransform))
        {
            // The new component's slot is looked up, not assumed; for 0 or -1 the loop below does
            // nothing.
            const int index = GetComponentIndex(added);
            for (int i = index; i > 0; --i)
                SwapComponents(i, i - 1);
        }
        return;
    }
    // Neighbour swaps bring the transform forward without disturbing the order of the rest: A, B,
    // T becomes A, T, B and then T, A, B.
    for (int i = first; i > 0; --i)
        SwapComponents(i, i - 1);
    bool reported = false;
    for (int i = 1; i < GetComponentCount();)
    {
        Zelta::Component* component = m_Component[i].component;
        if (!component->IsDerivedFrom(&ZeltaTypes::Transform))
        {
            ++i;
            continue;
        }
        if (IsPersistent())
        {
            if (!reported)
                ErrorStringObjectID(
                    "Prefab has multiple Transform components! Removing them automatically would not "
                    "be safe.",
                    GetInstanceID());
            reported = true;
            ++i;
            continue;
        }
        if (!reported)
            ErrorStringObjectID("GameObject has multiple Transform components! Merged into single one.",
                                GetInstanceID());
        reported = true;
        const GameObjectHierarchyCallbacks* hierarchy = GetGameObjectHierarchyCallbacks();
        if (hierarchy != nullptr && hierarchy->mergeTransformInto != nullptr)
            hierarchy->mergeTransformInto(*m_Component[0].component, *component);
        // Taken off the list before it is destroyed, so that the list does not keep a pointer to a
        // dead component. The index stays, as another entry may now stand there.
        RemoveComponentAtIndex(i);
        DestroySingleObject(component);
    }
}
