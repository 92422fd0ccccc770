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

const GameObjectHierarchyCallbacks kTransformHierarchy = {GetParentGameObject, GetChildGameObjectCount,
                                                          GetChildGameObject, DetachGameObjectFromParent};
} // namespace

void Transform::InstallGameObjectHierarchyCallbacks()
{
    SetGameObjectHierarchyCallbacks(&kTransformHierarchy);
}
