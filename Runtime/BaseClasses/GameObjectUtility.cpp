/*
 * Adding a component has two phases: the requested class and its missing requirements are first
 * collected and checked without changing the game object, then they are produced and attached in
 * reverse order of collection. The removal checks read the same requirement lists from the other
 * side, asking whether a remaining component would lose what it needs. Creating a game object
 * builds on the adding path, while the tag searches go through GameObjectManager and so find
 * active objects only.
 */
#include "Runtime/BaseClasses/GameObjectUtility.h"

#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectManager.h"
#include "Runtime/BaseClasses/ObjectCreation.h"
#include "Runtime/BaseClasses/ObjectQueries.h"
#include "Runtime/BaseClasses/TypeInfoManager.h"
#include "Runtime/BaseClasses/TypeRecords.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
// Returns the first class in the list that is `base` or derives from it, so a subclass already
// collected meets a requirement for its base.
const RTTI* FindComponentTypeDerivedFrom(const ComponentTypeList& list, const RTTI* base)
{
    for (const RTTI* type : list)
    {
        if (type->IsDerivedFrom(base))
            return type;
    }
    return nullptr;
}

bool HasComponentDerivedFrom(GameObject& gameObject, const RTTI* base)
{
    return gameObject.QueryComponentByType(base) != nullptr;
}

// Works depth first and appends a class before its requirements: if A requires B and B requires C,
// `collected` becomes A, B, C. Appending first also ends cycles, because a requirement leading
// back to A finds it already collected. On failure the classes gathered so far stay in
// `collected`, so the list is meaningful only when the result is true.
bool CollectRecursively(GameObject& gameObject, const RTTI* type, ComponentTypeList& collected,
                        ZeltaStr& error)
{
    const char* name = type->GetName();
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        const RTTI* existing = gameObject.GetComponentPtrAtIndex(i)->GetType();
        if (DoesComponentConflict(type, existing))
        {
            error =
                Format("Can't add component '%s' to %s because it conflicts with the existing '%s' derived "
                       "component!",
                       name, gameObject.GetName(), existing->GetName());
            return false;
        }
    }
    // Classes collected earlier in this call are not on the game object yet, so conflicts among
    // the newcomers need their own pass.
    for (const RTTI* other : collected)
    {
        if (DoesComponentConflict(type, other))
        {
            error =
                Format("Can't add component '%s' to %s because it conflicts with the '%s' derived component!",
                       name, gameObject.GetName(), other->GetName());
            return false;
        }
    }
    // Conflicts with existing components were ruled out above, so only the rule against a second
    // component of the class can fail here, which is why the message speaks of a duplicate.
    if (!CanAddComponent(gameObject, type))
    {
        error = Format("Can't add component '%s' to %s because such a component is already added to the game "
                       "object!",
                       name, gameObject.GetName());
        return false;
    }
    // This applies to requirements too. An abstract required class is met only by a derived
    // component that is already present or already collected; otherwise the whole addition fails
    // here.
    if (type->IsAbstract())
    {
        error =
            Format("Cannot add component of type '%s' because it is abstract. Add component of type that is "
                   "derived from '%s' instead.",
                   name, name);
        return false;
    }
    collected.push_back(type);
    for (const RTTI* required : FindRequiredComponents(type))
    {
        if (HasComponentDerivedFrom(gameObject, required) ||
            FindComponentTypeDerivedFrom(collected, required))
            continue;
        if (!CollectRecursively(gameObject, required, collected, error))
            return false;
    }
    return true;
}
} // namespace

// Holds the checks that are needed once per request rather than at each level of the recursion.
// `collected` is not cleared: entries the caller leaves in it count as components about to be
// added.
bool CollectComponentsToAdd(GameObject& gameObject, const RTTI* type, ComponentTypeList& collected,
                            ZeltaStr& error)
{
    if (gameObject.IsDestroying())
    {
        error = "Can't add component to object that is being destroyed.";
        return false;
    }
    if (type == nullptr || !type->IsDerivedFrom(&ZeltaTypes::Component))
    {
        error = Format("Can't add component because '%s' is not derived from Component.",
                       type != nullptr ? type->GetName() : "(unknown class)");
        return false;
    }
    return CollectRecursively(gameObject, type, collected, error);
}

// Tests conflicts and duplicates only and gives no reason. An abstract class can pass here and
// still be refused by CollectRecursively. For a class that allows one instance, an existing
// component of a derived class also counts as the duplicate.
bool CanAddComponent(GameObject& gameObject, const RTTI* type)
{
    if (type == nullptr)
        return false;
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        if (DoesComponentConflict(type, gameObject.GetComponentPtrAtIndex(i)->GetType()))
            return false;
    }
    return DoesComponentAllowMultipleInclusion(type) || !HasComponentDerivedFrom(gameObject, type);
}

bool CanAddComponent(GameObject& gameObject, int32_t classID)
{
    return CanAddComponent(gameObject, TypeManager::Get().ClassIDToTypeInfo(classID));
}

namespace
{
const ScriptBehaviourAddHooks* s_ScriptBehaviourAddHooks = nullptr;
}

// Keeps the pointer, not a copy, so the structure must outlive its use here. Null switches the
// script steps of AddComponent off.
void SetScriptBehaviourAddHooks(const ScriptBehaviourAddHooks* hooks)
{
    s_ScriptBehaviourAddHooks = hooks;
}

// The script class matters only when the class ID is that of a script behaviour and hooks are set;
// in other cases it is ignored and a plain component is added.
Zelta::Component* AddComponent(GameObject& gameObject, int32_t classID, ScriptingClass* scriptClass,
                               ZeltaStr* error)
{
    ZeltaStr message;
    ComponentTypeList collected;
    const RTTI* type = TypeManager::Get().ClassIDToTypeInfo(classID);
    // A script behaviour's script class is the scripting layer's to check.
    const bool isScript =
        scriptClass != nullptr && classID == kClassVudoRuvoviroz && s_ScriptBehaviourAddHooks != nullptr;
    // Each stage runs only if the one before it passed, so `message` keeps the first failure and
    // later checks cannot overwrite it.
    bool ok = !isScript || s_ScriptBehaviourAddHooks->check(gameObject, scriptClass, message);
    ok = ok && CollectComponentsToAdd(gameObject, type, collected, message);
    // Every factory is tested before anything is produced, so a requirement without one leaves the
    // game object unchanged instead of half extended.
    for (size_t i = 0; ok && i < collected.size(); ++i)
    {
        if (collected[i]->GetFactory() == nullptr)
        {
            message = Format("Can't add component '%s' to %s because its code is not part of this player.",
                             collected[i]->GetName(), gameObject.GetName());
            ok = false;
        }
    }
    if (!ok)
    {
        if (error != nullptr)
            *error = message;
        else
            ErrorStringObjectID(message, gameObject.GetInstanceID());
        return nullptr;
    }
    // Required components first, so that they exist when the component that needs them wakes.
    Zelta::Component* requested = nullptr;
    // Index 0 is the requested class and is handled last: a collected list of A, B, C is created
    // as C, B, A. The decrement sits in the condition because the index is unsigned; an empty list
    // ends the loop at once.
    for (size_t i = collected.size(); i-- > 0;)
    {
        Object* object = Object::Produce(collected[i], 0, kMemBaseObject, kObjectCreateDefault);
        Zelta::Component* component = object != nullptr && object->IsDerivedFrom(&ZeltaTypes::Component)
                                          ? static_cast<Zelta::Component*>(object)
                                          : nullptr;
        if (component == nullptr)
            continue;
        // Defaults are set before attaching, since attaching wakes the component and its wake code
        // should not meet unset fields.
        component->Reset();
        // The script first: adding wakes the component, which then runs the script's Awake.
        if (i == 0 && isScript)
            s_ScriptBehaviourAddHooks->attach(*component, gameObject, scriptClass);
        gameObject.AddComponentInternal(component);
        if (i == 0)
            requested = component;
    }
    return requested;
}

// Resolves the name and continues with the class ID overload without a script class, so a script
// behaviour added by name skips both hooks.
Zelta::Component* AddComponent(GameObject& gameObject, const char* className, ZeltaStr* error)
{
    const RTTI* type = TypeManager::Get().ClassNameToTypeInfo(className);
    if (type == nullptr)
    {
        const ZeltaStr message = Format("Can't add component because '%s' is not derived from Component.",
                                        className ? className : "");
        if (error != nullptr)
            *error = message;
        else
            ErrorStringObjectID(message, gameObject.GetInstanceID());
        return nullptr;
    }
    return AddComponent(gameObject, type->GetPersistentTypeID(), nullptr, error);
}

bool AddComponents(GameObject& gameObject, std::initializer_list<const char*> classNames)
{
    bool all = true;
    // The call stands to the left of &&, so one failure does not stop the rest. With three names
    // of which the second fails, the third is still added and the result is false.
    for (const char* name : classNames)
        all = AddComponent(gameObject, name) != nullptr && all;
    return all;
}

// Components are added before the object is woken and activated. A component that cannot be added
// is logged but does not stop the creation; null is returned only when the game object itself
// could not be produced.
GameObject* CreateGameObjectWithHideFlags(const char* name, int hideFlags,
                                          std::initializer_list<const char*> componentNames)
{
    GameObject* gameObject = static_cast<GameObject*>(
        Object::Produce(&ZeltaTypes::GameObject, 0, kMemBaseObject, kObjectCreateDefault));
    if (gameObject == nullptr)
        return nullptr;
    gameObject->Reset();
    gameObject->SetName(name);
    gameObject->SetHideFlags(hideFlags);
    AddComponents(*gameObject, componentNames);
    gameObject->AwakeFromLoad(kAwakeCreatedOrInstantiated);
    gameObject->Activate();
    return gameObject;
}

GameObject* CreateGameObject(const char* name, std::initializer_list<const char*> componentNames)
{
    return CreateGameObjectWithHideFlags(name, 0, componentNames);
}

// Looks at the requirements of every other component that this one satisfies, and refuses if no
// other provider would be left. `error` may be null and is written only on refusal.
bool CanRemoveComponent(Zelta::Component& component, ZeltaStr* error)
{
    GameObject* gameObject = component.GetGameObjectPtr();
    // Without a game object there are no neighbours that could depend on the component.
    if (gameObject == nullptr)
        return true;
    const RTTI* type = component.GetType();
    for (int i = 0; i < gameObject->GetComponentCount(); ++i)
    {
        Zelta::Component* other = gameObject->GetComponentPtrAtIndex(i);
        if (other == &component)
            continue;
        for (const RTTI* required : FindRequiredComponents(other->GetType()))
        {
            if (!type->IsDerivedFrom(required))
                continue;
            // Still satisfied when another component provides the required class.
            int providers = 0;
            // Say X requires R and two components derive from R: removing one leaves a provider
            // count of 1 and is allowed, while removing the last leaves 0 and is refused. The
            // dependent component itself counts if it derives from R.
            for (int j = 0; j < gameObject->GetComponentCount(); ++j)
            {
                Zelta::Component* candidate = gameObject->GetComponentPtrAtIndex(j);
                providers += candidate != &component && candidate->IsDerivedFrom(required) ? 1 : 0;
            }
            if (providers == 0)
            {
                if (error != nullptr)
                    *error = Format("Can't remove %s because %s depends on it", type->GetName(),
                                    other->GetClassName());
                return false;
            }
        }
    }
    return true;
}

// Any replacement outside the family, or an ID without a type, is judged as a plain removal, even
// if the new class would itself meet the requirement. Whether the replacement can be added is not
// tested here.
bool CanReplaceComponent(Zelta::Component& component, int32_t replacementClassID, ZeltaStr* error)
{
    const RTTI* replacement = TypeManager::Get().ClassIDToTypeInfo(replacementClassID);
    // A replacement of the same family keeps every requirement satisfied.
    if (replacement != nullptr && replacement->IsDerivedFrom(component.GetType()))
        return true;
    return CanRemoveComponent(component, error);
}

// Starts with the game object itself and lists a parent's components before those of its children.
// Results are appended, so `out` keeps what it already held.
void GetComponentsInChildren(GameObject& gameObject, bool includeInactive, const RTTI* type,
                             ComponentList& out)
{
    if (includeInactive || gameObject.IsActive())
    {
        for (int i = 0; i < gameObject.GetComponentCount(); ++i)
        {
            Zelta::Component* component = gameObject.GetComponentPtrAtIndex(i);
            if (component->IsDerivedFrom(type))
                out.push_back(component);
        }
    }
    // Children are visited even when this object was skipped as inactive; each one is tested for
    // itself.
    for (int i = 0; i < gameObject.GetChildCount(); ++i)
    {
        if (GameObject* child = gameObject.GetChild(i))
            GetComponentsInChildren(*child, includeInactive, type, out);
    }
}

GameObject* FindGameObjectWithTag(uint32_t tag)
{
    // Objects with tag 0 are kept in the untagged list, which the tag search does not walk.
    if (tag == 0)
        return nullptr;
    return GameObjectManager::Get().FindWithTag(tag);
}

// The earliest active object with tag 5 decides alone: if it has no camera the result is null,
// even when a later object with that tag has one.
Zelta::Component* FindMainCamera()
{
    GameObject* gameObject = FindGameObjectWithTag(5);
    return gameObject != nullptr ? gameObject->QueryComponentByType(&ZeltaTypes::Camera) : nullptr;
}

// Every receiver gets the same `data`, so a change made by one handler is seen by the next.
void SendMessageToEveryone(const MessageIdentifier& message, MessageData& data)
{
    InstanceIDList ids;
    FindInstanceIDsOfType(&ZeltaTypes::GameObject, ids, false);
    for (int32_t id : ids)
    {
        // Looked up again each time: a handler may have destroyed it.
        Object* object = Object::IDToPointer(id);
        if (object == nullptr || !object->IsDerivedFrom(&ZeltaTypes::GameObject))
            continue;
        GameObject* gameObject = static_cast<GameObject*>(object);
        // Activity is tested at the moment of delivery, so an object that an earlier handler
        // switched off is passed over.
        if (gameObject->IsActive())
            gameObject->SendMessageAny(message, data);
    }
}
