/*
 * Destroys objects at once, after a delay or by plain unloading. DestroyObjectHighLevel refuses
 * what may not go and passes the rest on by type: a component leaves its game object alone, while
 * a game object goes with its hierarchy. A hierarchy passes through fixed stages: check, mark as
 * being destroyed, deactivate, notify, detach from the parent, delete as one batch. The
 * being-destroyed bit ties the stages together, since it makes further destroy requests on marked
 * objects fail. A delayed request ends in the same entry point when its time comes.
 */
#include "Runtime/BaseClasses/GameObjectDestruction.h"

#include <vector>

#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/BaseClasses/BatchDelete.h"
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/PersistentObjectLoader.h"
#include "Runtime/BaseClasses/TypeRecords.h"
#include "Runtime/Core/FormatString.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
void RefuseNotAllowed(const Object& object)
{
    ErrorStringObjectID(
        FormatString("Destroying object \"%s\" is not allowed at this time.", object.GetName()),
        object.GetInstanceID());
}

void LogMultipleTimes(const Object& object)
{
    ErrorStringObjectID(
        "Destroying object multiple times. Don't use DestroyImmediate on the same object in OnDisable "
        "or OnDestroy.",
        object.GetInstanceID());
}

// Visits a parent before its children. The child count is read again at each step because a
// visitor may run callbacks that change the hierarchy. The visitor is copied into each recursive
// call, so one that adds something up must capture its total by reference.
template <class Visit>
void WalkDepthFirst(GameObject& gameObject, Visit visit)
{
    visit(gameObject);
    for (int i = 0; i < gameObject.GetChildCount(); ++i)
    {
        if (GameObject* child = gameObject.GetChild(i))
            WalkDepthFirst(*child, visit);
    }
}

// Children are visited from the last: each then leaves the end of its parent's child list, which
// is constant time, so tearing down one parent with many children stays linear.
template <class Visit>
void WalkChildrenFirst(GameObject& gameObject, Visit visit)
{
    for (int i = gameObject.GetChildCount() - 1; i >= 0; --i)
    {
        if (GameObject* child = gameObject.GetChild(i))
            WalkChildrenFirst(*child, visit);
    }
    visit(gameObject);
}

// A running activation refuses the whole destruction, found before anything is marked or
// deactivated so that the hierarchy is left as it was.
bool CheckHierarchyMayBeDestroyed(GameObject& root)
{
    bool ok = true;
    WalkDepthFirst(root,
                   [&](GameObject& gameObject)
                   {
                       if (ok && gameObject.IsActivating())
                       {
                           ErrorStringObjectID(
                               "Cannot destroy GameObject while it is being activated or deactivated.",
                               gameObject.GetInstanceID());
                           ok = false;
                       }
                   });
    return ok;
}

void AddToBatch(BatchDelete& batch, Object* object, uint32_t& remaining)
{
    if (object->IsPersistent())
    {
        if (PersistentObjectLoader* loader = GetPersistentObjectLoader())
            loader->MakeObjectUnpersistent(object->GetInstanceID(), true);
    }
    // The count still includes the object being added: with three to add and none refused, it is
    // passed as 3, 2 and 1.
    AddToBatchDelete(batch, object, remaining);
    --remaining;
}

// The objects of the hierarchy with hide flag 64 are refused one by one and survive; the others are
// destroyed. A survivor is left whole: a component whose game object goes loses its link to it; a
// game object that stays drops the components that go, keeps its transform (a game object always
// has one) and is no longer marked as being destroyed. Transforms mend their own links as their
// parents and children are cleaned up.
void AddGameObjectToBatch(BatchDelete& batch, GameObject& gameObject, uint32_t& remaining)
{
    const bool keepGameObject = gameObject.TestHideFlag(kDontAllowDestruction);
    // Each object counted by BatchDestroyHierarchy lowers remaining once, whether added or
    // refused. Say a surviving game object has a transform, A and a refused B, so 4 were counted:
    // the transform is kept (3), A is unlisted and added (2), B is refused (1) and so is the game
    // object (0). The batch gets A alone.
    for (int i = 0; i < gameObject.GetComponentCount();)
    {
        Zelta::Component* component = gameObject.GetComponentPtrAtIndex(i);
        if (component->TestHideFlag(kDontAllowDestruction))
        {
            RefuseNotAllowed(*component);
            if (!keepGameObject)
                component->SetGameObjectInternal(nullptr);
            --remaining;
            ++i;
        }
        else if (keepGameObject && component->IsDerivedFrom(&ZeltaTypes::Transform))
        {
            --remaining;
            ++i;
        }
        else if (keepGameObject)
        {
            // The survivor's list must not point at a component that is about to die. The index
            // stays where it is, because another entry may now stand in slot i.
            gameObject.RemoveComponentAtIndex(i);
            AddToBatch(batch, component, remaining);
        }
        else
        {
            // The list is left as it is, since the game object that owns it goes in the same
            // batch.
            AddToBatch(batch, component, remaining);
            ++i;
        }
    }
    if (keepGameObject)
    {
        RefuseNotAllowed(gameObject);
        gameObject.ClearBeingDestroyed();
        --remaining;
    }
    else
        AddToBatch(batch, &gameObject, remaining);
}

void BatchDestroyHierarchy(GameObject& root, bool includeRoot)
{
    uint32_t count = 0;
    // Each game object counts as itself plus its components, an upper bound because refused
    // objects are counted too. A root with 3 components and one child with 2 gives 4 + 3 = 7, or 3
    // without the root.
    WalkDepthFirst(root,
                   [&](GameObject& gameObject)
                   {
                       if (includeRoot || &gameObject != &root)
                           count += 1 + static_cast<uint32_t>(gameObject.GetComponentCount());
                   });
    if (count == 0)
        return;
    BatchDelete batch = CreateBatchDelete(count);
    uint32_t remaining = count;
    // Adds children before parents and, within a game object, the components before the object
    // itself.
    WalkChildrenFirst(root,
                      [&](GameObject& gameObject)
                      {
                          if (includeRoot || &gameObject != &root)
                              AddGameObjectToBatch(batch, gameObject, remaining);
                      });
    CommitBatchDelete(batch);
}

// Only sets the being-destroyed bit; the callbacks follow in WillDestroyHierarchy. Marking is a
// pass of its own so that no destruction callback can find the hierarchy half marked.
void MarkAndNotify(GameObject& root, bool includeRoot)
{
    WalkDepthFirst(root,
                   [&](GameObject& gameObject)
                   {
                       if (includeRoot || &gameObject != &root)
                           gameObject.MarkBeingDestroyed();
                   });
}

// Tells parents before children, while nothing has been put into the batch yet, so a callback can
// still reach the rest of the hierarchy.
void WillDestroyHierarchy(GameObject& root, bool includeRoot)
{
    WalkDepthFirst(root,
                   [&](GameObject& gameObject)
                   {
                       if (!includeRoot && &gameObject == &root)
                           return;
                       gameObject.InvokeDestroyedCallback();
                       gameObject.WillDestroyGameObject();
                   });
}

bool DestroyComponentHighLevel(Zelta::Component& component, bool forceDestroy)
{
    GameObject* gameObject = component.GetGameObjectPtr();
    const int32_t id = component.GetInstanceID();
    if (gameObject == nullptr)
    {
        // A component without a game object has no list to leave, so the checks below do not
        // apply. It is looked up by identifier afterwards because the callback may already have
        // destroyed it.
        component.WillDestroyComponent();
        if (Object* stillThere = Object::IDToPointer(id))
            DestroySingleObject(stillThere);
        return true;
    }
    if (GetExecutionRestrictions() & kImmediateDestructionForbidden)
    {
        ErrorStringObjectID(
            "Destroying components immediately is not permitted during physics trigger/contact, "
            "animation event callbacks or OnValidate. You must use Destroy instead.",
            id);
        return false;
    }
    if (gameObject->IsDestroying())
    {
        LogMultipleTimes(component);
        return false;
    }
    if (gameObject->IsActivating())
    {
        ErrorStringObjectID("Cannot destroy Component while GameObject is being activated or deactivated.",
                            id);
        return false;
    }
    ZeltaStr reason;
    // Forcing skips only this test; a transform is still turned away below.
    if (!forceDestroy && !CanRemoveComponent(component, &reason))
    {
        ErrorStringObjectID(reason, id);
        return false;
    }
    const int32_t classID = component.GetClassID();
    if (classID == kClassTransform || classID == kClassRectTransform)
    {
        ErrorStringObjectID(
            FormatString("Can't destroy %s component of '%s'. If you want to destroy the game object, "
                         "please call 'Destroy' on the game object instead. Destroying the %s "
                         "component is not allowed.",
                         component.GetClassName(), gameObject->GetName(), component.GetClassName()),
            id);
        return false;
    }
    // The callbacks below may destroy the component themselves: it is looked up again by identifier
    // after each, never touched through the old pointer.
    if (gameObject->IsActive())
    {
        component.Deactivate(kDeactivateForComponentDestroy);
        if (Object::IDToPointer(id) == nullptr)
            return true;
    }
    component.WillDestroyComponent();
    if (Object::IDToPointer(id) == nullptr)
        return true;
    // The slot is searched for only now, as the callbacks may have changed the list. A missing
    // entry is reported, but the component is destroyed all the same.
    const int index = gameObject->GetComponentIndex(&component);
    if (index < 0)
        ErrorStringObjectID("Component Removing internal failure", id);
    else
        gameObject->RemoveComponentAtIndex(index);
    if (Object* stillThere = Object::IDToPointer(id))
        DestroySingleObject(stillThere);
    return true;
}

bool DestroyGameObjectHighLevel(GameObject& gameObject)
{
    const int32_t id = gameObject.GetInstanceID();
    if (GetExecutionRestrictions() & kImmediateDestructionForbidden)
    {
        ErrorStringObjectID(
            "Destroying GameObjects immediately is not permitted during physics trigger/contact, "
            "animation event callbacks or OnValidate. You must use Destroy instead.",
            id);
        return false;
    }
    if (gameObject.IsDestroying())
    {
        LogMultipleTimes(gameObject);
        return false;
    }
    if (gameObject.IsActivating())
    {
        ErrorStringObjectID("Cannot destroy GameObject while it is being activated or deactivated.", id);
        return false;
    }
    // The hierarchy check looks only downwards, so the parent is tested here: its activation walks
    // its children by index, and removing one meanwhile could shift the others.
    GameObject* parent = gameObject.GetParent();
    if (parent != nullptr && parent->IsActivating())
    {
        ErrorStringObjectID("Cannot destroy GameObject while it's parent is being activated or deactivated.",
                            id);
        return false;
    }
    return DestroyGameObjectHierarchy(gameObject);
}
} // namespace

// Each false return has logged its reason. The hide flag is tested here for the requested object;
// flagged components and children inside a hierarchy are dealt with later, in
// AddGameObjectToBatch, without stopping the rest.
bool DestroyObjectHighLevel(Object* object, bool forceDestroy)
{
    if (object == nullptr)
    {
        ErrorString("Destroying object \"\" is not allowed at this time.");
        return false;
    }
    if (object->TestHideFlag(kDontAllowDestruction))
    {
        RefuseNotAllowed(*object);
        return false;
    }
    if (object->IsDerivedFrom(&ZeltaTypes::Component))
        return DestroyComponentHighLevel(*static_cast<Zelta::Component*>(object), forceDestroy);
    if (object->IsDerivedFrom(&ZeltaTypes::GameObject))
        return DestroyGameObjectHighLevel(*static_cast<GameObject*>(object));
    if (object->IsDerivedFrom(&ZeltaTypes::AssetBundle))
    {
        ErrorStringObjectID(
            "Destroying AssetBundle directly is not permitted.\nUse AssetBundle.UnloadBundle to "
            "destroy an AssetBundle.",
            object->GetInstanceID());
        return false;
    }
    DestroySingleObject(object);
    return true;
}

bool DestroyGameObjectHierarchy(GameObject& gameObject)
{
    if (!CheckHierarchyMayBeDestroyed(gameObject))
        return false;
    // Marked before any callback runs, so that deactivation and destruction callbacks can neither
    // add components nor reactivate or destroy again anything of the hierarchy.
    MarkAndNotify(gameObject, true);
    // One call on the root covers the descendants, whose activity is worked out from it.
    gameObject.Deactivate(kDeactivateForDestroy);
    WillDestroyHierarchy(gameObject, true);
    // Detached after the callbacks, which can thus still see the parent, and before the deletion,
    // so that a parent that stays does not list a destroyed child.
    if (const GameObjectHierarchyCallbacks* hierarchy = GetGameObjectHierarchyCallbacks())
        hierarchy->detachFromParent(gameObject);
    BatchDestroyHierarchy(gameObject, true);
    return true;
}

// Destroys what lies below transformOwner; the owner and its components, the transform included,
// are not destroyed here, and the owner is detached from its parent at the end.
bool DestroyTransformComponentAndChildHierarchy(GameObject& transformOwner)
{
    // All children are tested before the first is marked: if the third refuses, the first two are
    // still untouched.
    for (int i = 0; i < transformOwner.GetChildCount(); ++i)
    {
        if (GameObject* child = transformOwner.GetChild(i);
            child != nullptr && !CheckHierarchyMayBeDestroyed(*child))
            return false;
    }
    MarkAndNotify(transformOwner, false);
    // The owner is not deactivated, so each child has to be switched off by a call of its own.
    for (int i = 0; i < transformOwner.GetChildCount(); ++i)
    {
        if (GameObject* child = transformOwner.GetChild(i))
            child->Deactivate(kDeactivateForDestroy);
    }
    WillDestroyHierarchy(transformOwner, false);
    BatchDestroyHierarchy(transformOwner, false);
    if (const GameObjectHierarchyCallbacks* hierarchy = GetGameObjectHierarchyCallbacks())
        hierarchy->detachFromParent(transformOwner);
    return true;
}

// Runs none of the checks, marks, deactivation or callbacks used for destruction, and does not
// look at hide flag 64. The pointers are gathered first because unloading during the walk could
// pull the child and component lists away from under it.
void UnloadGameObjectHierarchy(GameObject& gameObject)
{
    std::vector<Object*, stl_allocator<Object*, kMemTempAllocId>> objects;
    WalkChildrenFirst(gameObject,
                      [&](GameObject& at)
                      {
                          for (int i = 0; i < at.GetComponentCount(); ++i)
                              objects.push_back(at.GetComponentPtrAtIndex(i));
                          objects.push_back(&at);
                      });
    for (Object* object : objects)
        UnloadObject(object);
}

namespace
{
CallObjectState DelayedDestroyCallback(Object* object, void*)
{
    // Refusals are judged now, when the delay has run out, and not when the destruction was asked
    // for.
    DestroyObjectHighLevel(object);
    return kCallObjectStateKeepUserData;
}
} // namespace

bool DestroyObjectDelayed(Object* object, float seconds)
{
    if (object == nullptr)
        return false;
    // With a positive delay the behaviours are left as they are until the destruction takes place.
    if (seconds <= 0.0f)
    {
        // Stop them receiving callbacks in this same frame.
        if (object->IsDerivedFrom(&ZeltaTypes::Behaviour))
            static_cast<Behaviour*>(object)->SetEnabled(false);
        else if (object->IsDerivedFrom(&ZeltaTypes::GameObject))
        {
            GameObject& gameObject = *static_cast<GameObject*>(object);
            auto disable = [](GameObject& at)
            {
                for (int i = 0; i < at.GetComponentCount(); ++i)
                {
                    Zelta::Component* component = at.GetComponentPtrAtIndex(i);
                    if (component->IsDerivedFrom(&ZeltaTypes::Behaviour))
                        static_cast<Behaviour*>(component)->SetEnabled(false);
                }
            };
            disable(gameObject);
            for (int i = 0; i < gameObject.GetChildCount(); ++i)
            {
                if (GameObject* child = gameObject.GetChild(i))
                    disable(*child);
            }
        }
    }
    GetDelayedCallManager().CallDelayed(DelayedDestroyCallback, object, seconds, nullptr, 0.0f, nullptr,
                                        kDelayedDestroyMode);
    // True tells only that the destruction has been scheduled; it may still be refused when it is
    // carried out.
    return true;
}
