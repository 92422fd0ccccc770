// Activation of game objects and its propagation through the hierarchy.
#include "Runtime/BaseClasses/GameObject.h"

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameObjectManager.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
using AwakeQueue = std::vector<int32_t, stl_allocator<int32_t, kMemTempAllocId>>;
}

// The answer is kept in m_IsActiveCached: -1 for not worked out, 0 for inactive, 1 for active. On
// -1 it asks the parent, which may ask its own, so one call can fill several caches. A stored
// answer is not checked again here; ActivateAwakeRecursivelyInternal must reset it after a switch
// or the parent has changed.
bool GameObject::IsActive() const
{
    if (m_IsActiveCached >= 0)
        return m_IsActiveCached != 0;
    // Game objects that live in asset files are never active.
    bool active = m_IsActive && !IsPersistent();
    if (active)
    {
        if (GameObject* parent = GetParent())
            active = parent->IsActive();
    }
    m_IsActiveCached = active ? 1 : 0;
    return active;
}

void GameObject::Activate()
{
    if (IsActive())
        return;
    if (IsDestroying())
    {
        ErrorStringObjectID("GameObjects can not be made active when they are being destroyed.",
                            GetInstanceID());
        return;
    }
    // Checked before the switch is touched: a refused activation leaves active-self unchanged.
    if (IsActivating())
    {
        ErrorStringObjectID("GameObject is already being activated or deactivated.", GetInstanceID());
        return;
    }
    // Under an inactive parent this only records the switch: IsActive above has stored 0, the walk
    // works out 0 again, and nothing is woken until the parent is activated.
    m_IsActive = true;
    ActivateAwakeRecursively(kDeactivateNormal);
}

void GameObject::Deactivate(DeactivateOperation operation)
{
    if (IsActivating())
    {
        ErrorStringObjectID("GameObject is already being activated or deactivated.", GetInstanceID());
        return;
    }
    // IsActive also fills the cache, so the walk finds 1 there, works out 0 and sees a change. An
    // object that is already inactive has no active descendants, so storing the switch is enough.
    if (IsActive())
    {
        m_IsActive = false;
        ActivateAwakeRecursively(operation);
    }
    else
        m_IsActive = false;
}

void GameObject::SetSelfActive(bool active)
{
    if (active)
        Activate();
    else
        Deactivate(kDeactivateNormal);
}

namespace
{
void SetSelfActiveFlagRecursively(GameObject& gameObject, bool active, void (*set)(GameObject&, bool))
{
    set(gameObject, active);
    for (int i = 0; i < gameObject.GetChildCount(); ++i)
    {
        if (GameObject* child = gameObject.GetChild(i))
            SetSelfActiveFlagRecursively(*child, active, set);
    }
}
} // namespace

void GameObject::SetActiveRecursivelyDeprecated(bool active)
{
    if (IsDestroying() && active)
    {
        ErrorStringObjectID("GameObjects can not be made active when they are being destroyed.",
                            GetInstanceID());
        return;
    }
    // All switches are written before the single walk, which then compares each old cached state
    // with the final one.
    SetSelfActiveFlagRecursively(*this, active,
                                 [](GameObject& gameObject, bool value) { gameObject.m_IsActive = value; });
    ActivateAwakeRecursively(kDeactivateNormal);
}

void GameObject::TransformParentHasChanged()
{
    // With -1 in the cache no activity has been worked out yet; the next IsActive call will ask
    // the new parent anyway.
    if (m_IsActiveCached >= 0)
        ActivateAwakeRecursively(kDeactivateNormal);
}

void GameObject::ActivateAwakeRecursively(DeactivateOperation operation)
{
    // Wake-ups wait until the walk has ended: by then the in-progress bits are cleared, so an
    // AwakeFromLoad that switches one of these game objects is not refused.
    AwakeQueue queue;
    ActivateAwakeRecursivelyInternal(operation, queue);
    // Components are looked up again: an earlier wake-up may have destroyed a later one.
    for (int32_t id : queue)
    {
        if (Object* component = Object::IDToPointer(id))
            component->AwakeFromLoad(kAwakeActivated);
    }
}

void GameObject::ActivateAwakeRecursivelyInternal(DeactivateOperation operation, AwakeQueue& queue)
{
    if (IsActivating())
    {
        ErrorStringObjectID("GameObject is already being activated or deactivated.", GetInstanceID());
        return;
    }
    const int8_t before = m_IsActiveCached;
    // Refreshed before descending, because each child's IsActive reads this cached value through
    // its parent.
    m_IsActiveCached = -1;
    const bool active = IsActive();
    // A first evaluation (-1) counts as a change whichever way it comes out; otherwise only 0 to 1
    // or 1 to 0 does. The children are visited even when nothing changed here.
    const bool changed = before < 0 || (before != 0) != active;
    // The being-destroyed bit survives the activation steps.
    const int32_t kept = m_ActivationState & kBeingDestroyed;

    m_ActivationState = kept | (active ? kActivatingChildren : kDeactivatingChildren);
    // By index with the count re-read: callbacks of the children may change the hierarchy.
    for (int i = 0; i < GetChildCount(); ++i)
    {
        if (GameObject* child = GetChild(i))
            child->ActivateAwakeRecursivelyInternal(operation, queue);
    }

    if (changed)
    {
        m_ActivationState = kept | (active ? kActivatingComponents : kDeactivatingComponents);
        for (size_t i = 0; i < m_Component.size(); ++i)
        {
            Zelta::Component* component = m_Component[i].component;
            if (active)
            {
                component->SetGameObjectInternal(this);
                // Children were walked first, so their components stand earlier in the queue and
                // wake before those of the parent.
                queue.push_back(component->GetInstanceID());
            }
            else
                component->Deactivate(operation);
        }
        if (active)
            GameObjectManager::Get().Add(*this);
        else
            GameObjectManager::Get().Remove(*this);
    }
    m_ActivationState = kept;
}
