// How game objects walk the hierarchy: through their transforms (component 0).
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Transform.h"

namespace
{
Transform* TransformOf(const GameObject& gameObject)
{
    return static_cast<Transform*>(gameObject.QueryComponentTransform());
}

GameObject* GetParentGameObject(GameObject& gameObject)
{
    Transform* transform = TransformOf(gameObject);
    Transform* parent = transform != nullptr ? transform->GetParent() : nullptr;
    return parent != nullptr ? parent->GetGameObjectPtr() : nullptr;
}

int GetChildGameObjectCount(GameObject& gameObject)
{
    Transform* transform = TransformOf(gameObject);
    return transform != nullptr ? transform->GetChildrenCount() : 0;
}

GameObject* GetChildGameObject(GameObject& gameObject, int index)
{
    Transform* transform = TransformOf(gameObject);
    if (transform == nullptr || index < 0 || index >= transform->GetChildrenCount())
        return nullptr;
    return transform->GetChild(index).GetGameObjectPtr();
}

// Used just before the hierarchy below the game object is destroyed: its slots go back to the parent's
// store. A game object that survives (only its children are destroyed) keeps its place.
void DetachGameObjectFromParent(GameObject& gameObject)
{
    Transform* transform = TransformOf(gameObject);
    if (transform != nullptr && gameObject.IsDestroying())
        transform->RemoveFromParent(kRemoveParentReleaseSlots);
}

void MergeTransformInto(Zelta::Component& keptComponent, Zelta::Component& extraComponent)
{
    static_cast<Transform&>(keptComponent).MergeChildrenFrom(static_cast<Transform&>(extraComponent));
}

const GameObjectHierarchyCallbacks kTransformHierarchy = {GetParentGameObject, GetChildGameObjectCount,
                                                          GetChildGameObject, DetachGameObjectFromParent,
                                                          MergeTransformInto};
} // namespace

void Transform::InstallGameObjectHierarchyCallbacks()
{
    SetGameObjectHierarchyCallbacks(&kTransformHierarchy);
}

// Two transforms on one game object come only from broken data, repaired before anything wakes, so
// usually only the links move; a tree that is already live is re-parented with its local values.
void Transform::MergeChildrenFrom(Transform& extra)
{
    TransformList children(kMemTempAlloc);
    for (Transform* child : extra.GetChildren())
        children.push_back(child);
    for (Transform* child : children)
    {
        // A link back up into this transform's own ancestry would make a cycle: that child stays.
        if (child == nullptr || child->m_Father != &extra || IsChildOrSameTransform(*this, *child))
            continue;
        if (child->GetTransformAccess().hierarchy != nullptr)
        {
            child->SetParent(this, kLocalPositionStays);
            continue;
        }
        child->m_Father = this;
        extra.m_Children.erase(extra.m_Children.begin() + extra.Find(child));
        if (Find(child) == -1)
            m_Children.push_back(child);
    }
}
