#pragma once
// A named container with a layer, a tag and an active switch; all behaviour lives in its components.
// Component 0 is the transform, which also links game objects into a hierarchy: the game object
// reaches that hierarchy only through GameObjectHierarchyCallbacks, which the transform registers.
#include <cstdint>
#include <vector>

#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/BaseClasses/ConstantString.h"
#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/ImmediatePtr.h"

struct ComponentPair
{
    // Cached so that type queries on a game object never dereference its components.
    uint32_t typeIndex;
    ImmediatePtr<Zelta::Component> component;

    static const char* GetTypeString() { return "ComponentPair"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// How a game object walks the transform hierarchy.
struct GameObjectHierarchyCallbacks
{
    // The game object of the transform's parent, or null for a root.
    GameObject* (*getParent)(GameObject& gameObject);
    int (*getChildCount)(GameObject& gameObject);
    GameObject* (*getChild)(GameObject& gameObject, int index);
    void (*detachFromParent)(GameObject& gameObject);
    // Consistency repair of a game object with two transforms: the extra one's children move under
    // the kept one before the extra one is destroyed. May be null.
    void (*mergeTransformInto)(Zelta::Component& kept, Zelta::Component& extra);
};
void SetGameObjectHierarchyCallbacks(const GameObjectHierarchyCallbacks* callbacks);
const GameObjectHierarchyCallbacks* GetGameObjectHierarchyCallbacks();

class GameObject : public EditorExtension
{
    ZELTA_DECLARE_OBJECT(GameObject)
public:
    using Container = std::vector<ComponentPair, stl_allocator<ComponentPair, kMemBaseObjectId>>;
    using NameCallback = void (*)(GameObject& gameObject);
    using DestroyedCallback = void (*)(GameObject& gameObject);

    // Activation state bits.
    enum
    {
        kActivatingChildren = 1,
        kActivatingComponents = 2,
        kDeactivatingChildren = 4,
        kDeactivatingComponents = 8,
        kActivationInProgressMask = 15,
        kBeingDestroyed = 16,
    };

    GameObject(MemLabelId label, ObjectCreationMode mode);
    ~GameObject() override;

    static void InitializeClass();
    static void CleanupClass();

    // Components.
    int GetComponentCount() const { return static_cast<int>(m_Component.size()); }
    Zelta::Component* GetComponentPtrAtIndex(int index) const { return m_Component[index].component; }
    int32_t GetComponentClassIDAtIndex(int index) const;
    uint32_t GetComponentTypeIndexAtIndex(int index) const { return m_Component[index].typeIndex; }
    int GetComponentIndex(const Zelta::Component* component) const;
    Zelta::Component* QueryComponentByType(const RTTI* type) const;
    Zelta::Component* QueryComponentByExactType(const RTTI* type) const;
    Zelta::Component* QueryComponentTransform() const;
    int CountDerivedComponents(const RTTI* type) const;
    Container& GetComponentContainerInternal() { return m_Component; }
    void AddComponentInternal(Zelta::Component* component);
    void RemoveComponentAtIndex(int index);
    void SwapComponents(int a, int b);
    void SetComponentAtIndexInternal(Zelta::Component* component, int index);

    // Activity.
    bool IsActive() const;
    bool IsSelfActive() const { return m_IsActive; }
    void Activate();
    void Deactivate(DeactivateOperation operation = kDeactivateNormal);
    void SetSelfActive(bool active);
    void SetActiveRecursivelyDeprecated(bool active);
    void TransformParentHasChanged();
    int GetActivationState() const { return m_ActivationState; }
    bool IsActivating() const { return (m_ActivationState & kActivationInProgressMask) != 0; }
    bool IsDestroying() const { return (m_ActivationState & kBeingDestroyed) != 0; }
    void MarkBeingDestroyed() { m_ActivationState |= kBeingDestroyed; }
    // For an object that survives its hierarchy's destruction (hide flag 64).
    void ClearBeingDestroyed() { m_ActivationState &= ~kBeingDestroyed; }

    // Attributes.
    void SetLayer(int layer);
    int GetLayer() const { return static_cast<int>(m_Layer); }
    void SetTag(uint32_t tag);
    uint32_t GetTag() const { return m_Tag; }
    const char* GetName() const override { return m_Name.c_str(); }
    void SetName(const char* name) override;
    void SetHideFlags(int flags) override;
    void CopyProperties(GameObject& source);

    // Messages.
    bool SendMessageAny(const MessageIdentifier& message, MessageData& data);
    bool WillHandleMessage(const MessageIdentifier& message);
    void SetSupportedMessagesDirty();
    int GetSupportedMessages();

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void MainThreadCleanup() override;
    void Reset() override;

    void WillDestroyGameObject();
    void InvokeDestroyedCallback();
    static void RegisterDestroyedCallback(DestroyedCallback callback);
    static void RegisterSetGONameCallback(NameCallback callback);

    DECLARE_OBJECT_SERIALIZE()
public:
    // Instantiated with the redirects (BaseClassesSerialize.cpp).
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Hierarchy, through the registered callbacks (no hierarchy: no parent, no children).
    GameObject* GetParent() const;
    int GetChildCount() const;
    GameObject* GetChild(int index) const;

    // Membership in the active lists (GameObjectManager).
    GameObject* m_ActiveNext = nullptr;
    GameObject* m_ActivePrevious = nullptr;
    void* m_ActiveList = nullptr;

private:
    void ActivateAwakeRecursively(DeactivateOperation operation);
    void
    ActivateAwakeRecursivelyInternal(DeactivateOperation operation,
                                     std::vector<int32_t, stl_allocator<int32_t, kMemTempAllocId>>& queue);
    void UpdateActiveListMembership();
    void EnsureUniqueTransform();

    Container m_Component;
    uint32_t m_Layer = 0;
    uint16_t m_Tag = 0;
    bool m_IsActive = false;
    mutable int8_t m_IsActiveCached = -1;
    int32_t m_ActivationState = 0;
    int32_t m_SupportedMessages = 0;
    bool m_SupportedMessagesDirty = true;
    ConstantString m_Name;
};
