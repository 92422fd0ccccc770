/*
 * Keeps an ordered list of components, each paired with its runtime type index, and answers type
 * queries from those indices without touching the components. Messages go to the components in
 * list order. Adding, removing or replacing a component marks the mask of supported messages
 * dirty, and GetSupportedMessages rebuilds it when next asked. Parents and children are reached
 * through a process-wide callback table, and awaking enters an active object in GameObjectManager
 * or takes an inactive one out.
 */
#include "Runtime/BaseClasses/GameObject.h"

#include <cstring>
#include <utility>

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameObjectManager.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/TypeRecords.h"
#include "Runtime/Core/FormatString.h"
#include "Runtime/Logging/LogAssert.h"

ZELTA_DEFINE_OBJECT(GameObject, GameObject)

namespace
{
// Not owned: the table must stay alive while it is set. While it is null, objects report no parent
// and no children.
const GameObjectHierarchyCallbacks* gHierarchy = nullptr;
GameObject::NameCallback gSetNameCallback = nullptr;
GameObject::DestroyedCallback gDestroyedCallback = nullptr;
} // namespace

void SetGameObjectHierarchyCallbacks(const GameObjectHierarchyCallbacks* callbacks)
{
    gHierarchy = callbacks;
}

const GameObjectHierarchyCallbacks* GetGameObjectHierarchyCallbacks()
{
    return gHierarchy;
}

GameObject::GameObject(MemLabelId label, ObjectCreationMode mode) : EditorExtension(label, mode) {}

GameObject::~GameObject()
{
    // May run on the batch-deletion thread: touches nothing but its own memory.
}

void GameObject::InitializeClass()
{
    GameObjectManager::Get();
}

void GameObject::CleanupClass() {}

// Leaving the manager happens here rather than in the destructor, which may run on another thread.
void GameObject::MainThreadCleanup()
{
    GameObjectManager::Get().Remove(*this);
}

void GameObject::Reset()
{
    EditorExtension::Reset();
    m_Layer = 0;
    m_Tag = 0;
}

// The index must be from 0 to the component count minus 1.
int32_t GameObject::GetComponentClassIDAtIndex(int index) const
{
    return m_Component[index].component->GetClassID();
}

int GameObject::GetComponentIndex(const Zelta::Component* component) const
{
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        if (m_Component[i].component == component)
            return static_cast<int>(i);
    }
    return -1;
}

namespace
{
// One unsigned comparison tests both ends of the range. For a type with index 10 and a descendant
// count of 4, indices 10 to 13 match; 9 wraps to 4294967295 and fails. A null type matches
// nothing.
bool TypeIndexIsIn(uint32_t typeIndex, const RTTI* type)
{
    return type != nullptr &&
           typeIndex - type->derivedFromInfo.typeIndex < type->derivedFromInfo.descendantCount;
}
} // namespace

// Derived classes match too, and the first match in list order wins.
Zelta::Component* GameObject::QueryComponentByType(const RTTI* type) const
{
    for (const ComponentPair& pair : m_Component)
    {
        if (TypeIndexIsIn(pair.typeIndex, type))
            return pair.component;
    }
    return nullptr;
}

Zelta::Component* GameObject::QueryComponentByExactType(const RTTI* type) const
{
    for (const ComponentPair& pair : m_Component)
    {
        if (type != nullptr && pair.typeIndex == type->derivedFromInfo.typeIndex)
            return pair.component;
    }
    return nullptr;
}

// Only the first slot is looked at, so a transform must stay at index 0 to be found.
Zelta::Component* GameObject::QueryComponentTransform() const
{
    if (m_Component.empty() || !TypeIndexIsIn(m_Component[0].typeIndex, &ZeltaTypes::Transform))
        return nullptr;
    return m_Component[0].component;
}

int GameObject::CountDerivedComponents(const RTTI* type) const
{
    int count = 0;
    for (const ComponentPair& pair : m_Component)
        count += TypeIndexIsIn(pair.typeIndex, type) ? 1 : 0;
    return count;
}

void GameObject::AddComponentInternal(Zelta::Component* component)
{
    // The index must be computed before the pair below stores it, because queries and message
    // dispatch read the stored copy.
    component->CalculateCachedTypeIndex();
    m_Component.push_back({component->GetRuntimeTypeIndex(), component});
    component->SetGameObjectInternal(this);
    component->SetHideFlags(GetHideFlags());
    SetSupportedMessagesDirty();
    // Awoken only once it is in the list and knows its owner, so its awake code can reach the game
    // object and its other components.
    component->AwakeFromLoad(IsActive() ? kAwakeActivated : kAwakeDefault);
    // Settled now, so that components which act on the mask (the transform sends its change message
    // only where it is handled) see the new component at once.
    GetSupportedMessages();
}

void GameObject::RemoveComponentAtIndex(int index)
{
    if (index < 0 || index >= GetComponentCount())
        return;
    // Kept before the erase, as the pair holding it goes away. The component is detached here, not
    // destroyed.
    Zelta::Component* component = m_Component[index].component;
    m_Component.erase(m_Component.begin() + index);
    component->SetGameObjectInternal(nullptr);
    MessageData data;
    data.SetObject(&ZeltaTypes::Component, component);
    // Sent after the erase, so the remaining components hear of the removal and the removed one
    // does not.
    SendMessageAny(kOnDidRemoveComponent, data);
    SetSupportedMessagesDirty();
    GetSupportedMessages();
}

// Each type index moves with its component. The message mask is a union, so a new order leaves it
// unchanged.
void GameObject::SwapComponents(int a, int b)
{
    if (a >= 0 && b >= 0 && a < GetComponentCount() && b < GetComponentCount())
        std::swap(m_Component[a], m_Component[b]);
}

// Replaces the slot only: unlike AddComponentInternal, it sets no owner or hide flags and awakes
// nothing. The mask is rebuilt at the next GetSupportedMessages.
void GameObject::SetComponentAtIndexInternal(Zelta::Component* component, int index)
{
    if (index < 0 || index >= GetComponentCount())
        return;
    component->CalculateCachedTypeIndex();
    m_Component[index] = {component->GetRuntimeTypeIndex(), component};
    SetSupportedMessagesDirty();
}

GameObject* GameObject::GetParent() const
{
    return gHierarchy != nullptr ? gHierarchy->getParent(const_cast<GameObject&>(*this)) : nullptr;
}

int GameObject::GetChildCount() const
{
    return gHierarchy != nullptr ? gHierarchy->getChildCount(const_cast<GameObject&>(*this)) : 0;
}

GameObject* GameObject::GetChild(int index) const
{
    return gHierarchy != nullptr ? gHierarchy->getChild(const_cast<GameObject&>(*this), index) : nullptr;
}

void GameObject::SetLayer(int layer)
{
    // Negative layers would wrap into huge unsigned ones: refused like any other outside 0-31.
    if (layer < 0 || layer > 31)
    {
        ErrorStringObjectID(
            "A game object can only be in one layer. The layer needs to be in the range [0...31]",
            GetInstanceID());
        return;
    }
    m_Layer = static_cast<uint32_t>(layer);
    MessageData data;
    SendMessageAny(kOnLayersChanged, data);
}

void GameObject::SetTag(uint32_t tag)
{
    // The tag is stored in 16 bits: a larger number would silently become another tag.
    if (tag > 0xFFFF)
    {
        ErrorStringObjectID(
            FormatString("Tag %u is outside the range of tags a game object can carry (0 to 65535).", tag),
            GetInstanceID());
        return;
    }
    m_Tag = static_cast<uint16_t>(tag);
    // An object in the manager is taken out and added again under its new tag; one that is not in
    // it stays out.
    if (GameObjectManager::Get().Contains(*this))
    {
        GameObjectManager::Get().Remove(*this);
        GameObjectManager::Get().Add(*this);
    }
    MessageData data;
    SendMessageAny(kOnLayersChanged, data);
}

void GameObject::SetName(const char* name)
{
    if (name == nullptr)
        name = "";
    // An unchanged name returns early, so the name callback hears only of real changes.
    if (std::strcmp(name, m_Name.c_str()) == 0)
        return;
    m_Name.Assign(name, GetMemoryLabel());
    if (gSetNameCallback != nullptr)
        gSetNameCallback(*this);
}

// Components carry the same flags as their game object; AddComponentInternal gives later ones the
// same value.
void GameObject::SetHideFlags(int flags)
{
    EditorExtension::SetHideFlags(flags);
    for (ComponentPair& pair : m_Component)
        pair.component->SetHideFlags(flags);
}

// Copies the object's own values but no components, and sends neither messages nor the name
// callback. The cached active state is discarded because it may not fit the copied m_IsActive.
void GameObject::CopyProperties(GameObject& source)
{
    m_Layer = source.m_Layer;
    m_Tag = source.m_Tag;
    m_IsActive = source.m_IsActive;
    m_Name = source.m_Name;
    m_IsActiveCached = -1;
}

bool GameObject::SendMessageAny(const MessageIdentifier& message, MessageData& data)
{
    MessageHandler& handler = MessageHandler::Get();
    bool handled = false;
    // Read up front, because the check after each handler must not touch a destroyed object. That
    // check compares the pointer without following it.
    const int32_t id = GetInstanceID();
    // By index with the size re-read: a handler may add or remove components. A handler may also
    // destroy this game object, after which nothing of it may be read.
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        const uint32_t typeIndex = m_Component[i].typeIndex;
        if (handler.HasMessageCallback(typeIndex, message.messageID))
        {
            handler.HandleMessage(m_Component[i].component, typeIndex, message.messageID, data);
            handled = true;
            if (Object::IDToPointer(id) != this)
                break;
        }
    }
    return handled;
}

// Asks about each component itself, where SendMessageAny asks only about its type. Nothing is
// sent.
bool GameObject::WillHandleMessage(const MessageIdentifier& message)
{
    MessageHandler& handler = MessageHandler::Get();
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        if (handler.WillHandleMessage(m_Component[i].component, m_Component[i].typeIndex, message.messageID))
            return true;
    }
    return false;
}

void GameObject::SetSupportedMessagesDirty()
{
    m_SupportedMessagesDirty = true;
}

int GameObject::GetSupportedMessages()
{
    if (!m_SupportedMessagesDirty)
        return m_SupportedMessages;
    // Cleared before the components are asked, so a change one of them reports meanwhile is kept
    // for the next call.
    m_SupportedMessagesDirty = false;
    int mask = 0;
    for (size_t i = 0; i < m_Component.size(); ++i)
        mask |= m_Component[i].component->CalculateSupportedMessages();
    // Components contributing 1 and 4 give 5. If another adds only 4, the mask stays 5 and no
    // component is told.
    if (mask != m_SupportedMessages)
    {
        // Stored before the notifications, so a component that asks for the mask during one gets
        // the new value.
        m_SupportedMessages = mask;
        for (size_t i = 0; i < m_Component.size(); ++i)
            m_Component[i].component->SupportedMessagesDidChange(mask);
    }
    return m_SupportedMessages;
}

namespace
{
// A file's component list may name nothing that loads (a missing object, or one of another class,
// which the read turns into null): such entries are dropped before anything calls through them.
void RemoveUnloadedComponents(GameObject& gameObject)
{
    GameObject::Container& components = gameObject.GetComponentContainerInternal();
    for (size_t i = 0; i < components.size();)
    {
        Zelta::Component* component = components[i].component;
        // Viewed as the Object it surely is: the Component view is what is in doubt.
        if (component != nullptr &&
            reinterpret_cast<Object*>(component)->IsDerivedFrom(&ZeltaTypes::Component))
        {
            ++i;
            continue;
        }
        ErrorStringObjectID("Component could not be loaded when loading game object. Cleaning up!",
                            gameObject.GetInstanceID());
        // The index stays put, because the next entry slides into this slot: with the middle of
        // three entries dropped, the old third is examined at index 1.
        components.erase(components.begin() + i);
        gameObject.SetSupportedMessagesDirty();
    }
}
} // namespace

void GameObject::AwakeFromLoad(AwakeFromLoadMode mode)
{
    EditorExtension::AwakeFromLoad(mode);
    RemoveUnloadedComponents(*this);
    // Holds only when the mode is exactly these two flags. The cached active state is dropped
    // before UpdateActiveListMembership asks for it.
    if (mode == (kAwakeLoadedFromFile | kAwakeLoadedOnThread))
        m_IsActiveCached = -1;
    GetSupportedMessages();
    UpdateActiveListMembership();
    // A loaded name has not passed through SetName, so the callback is told of it here.
    if (gSetNameCallback != nullptr)
        gSetNameCallback(*this);
}

void GameObject::UpdateActiveListMembership()
{
    if (IsActive())
        GameObjectManager::Get().Add(*this);
    else
        GameObjectManager::Get().Remove(*this);
}

// Walks by index and re-reads the size, so a component that changes the list during its call
// leaves no invalid iterator behind.
void GameObject::WillDestroyGameObject()
{
    for (size_t i = 0; i < m_Component.size(); ++i)
        m_Component[i].component->WillDestroyComponent();
}

void GameObject::InvokeDestroyedCallback()
{
    if (gDestroyedCallback != nullptr)
        gDestroyedCallback(*this);
}

// There is one slot for the whole process: a new callback replaces the former, and null turns it
// off.
void GameObject::RegisterDestroyedCallback(DestroyedCallback callback)
{
    gDestroyedCallback = callback;
}

void GameObject::RegisterSetGONameCallback(NameCallback callback)
{
    gSetNameCallback = callback;
}
