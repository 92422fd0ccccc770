// Change notifications. Flags are accumulated per slot and sent once per subtree walk, and only to
// the game objects that handle "OnTransformChanged" (one bit a slot).
#include "Runtime/Graphics/Transform.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/TypeRecords.h"
#include "Runtime/Graphics/TransformHierarchy.h"

using namespace TransformInternal;

namespace
{
// Recipients are held by instance identifier and looked up again before each delivery: a handler
// may destroy a later recipient, whose memory is then gone.
struct ChangeRecord
{
    int32_t instanceID;
    int flags;
};

// Temporary buffers below this size live on the stack.
const size_t kStackBufferLimit = 2000;

// Instance identifiers of up to `capacity` objects: on the stack when small, else temporary memory.
class TempIDList
{
public:
    explicit TempIDList(int32_t capacity)
        : m_IDs(sizeof(int32_t) * size_t(capacity) < kStackBufferLimit
                    ? m_Stack
                    : static_cast<int32_t*>(ZELTA_MALLOC(kMemTempAlloc, sizeof(int32_t) * size_t(capacity))))
    {
    }
    ~TempIDList()
    {
        if (m_IDs != m_Stack)
            ZELTA_FREE(kMemTempAlloc, m_IDs);
    }
    TempIDList(const TempIDList&) = delete;
    TempIDList& operator=(const TempIDList&) = delete;

    void Push(int32_t id) { m_IDs[m_Size++] = id; }
    int32_t Size() const { return m_Size; }
    int32_t operator[](int32_t i) const { return m_IDs[i]; }

private:
    int32_t m_Stack[kStackBufferLimit / sizeof(int32_t)];
    int32_t* m_IDs;
    int32_t m_Size = 0;
};

void SendTransformChangedMessage(Transform& transform, int flags)
{
    MessageData data;
    data.SetInt(&ZeltaTypes::NonClassInt, flags);
    transform.SendMessageAny(kOnTransformChanged, data);
}

// Steps 1 to 4 of sending a change: spread the flags to the subtree, collect the interested slots,
// clear the walked pending bytes, then deliver. Returns whether any message went out (a handler may
// then have changed anything).
bool SendChangeToSubtree(TransformHierarchy& h, int32_t slot, int flags)
{
    const int32_t count = h.Slot(slot).deepChildCount;
    if (count == 1)
    {
        // A leaf, the common case of setters: no spreading and at most one message.
        const int own = h.Slot(slot).pendingChangeFlags | (flags & kPendingChangeMask);
        h.Slot(slot).pendingChangeFlags = 0;
        if (!GetMessageInterest(h, slot))
            return false;
        SendTransformChangedMessage(*h.transformPointers[slot], flags | own);
        return true;
    }
    h.Slot(slot).pendingChangeFlags |= uint8_t(flags & kPendingChangeMask);
    for (int32_t i = h.nextIndices[slot], k = 1; k < count; ++k, i = h.nextIndices[i])
    {
        const uint8_t own = h.Slot(i).pendingChangeFlags;
        uint8_t next = uint8_t(own | h.Slot(h.parentIndices[i]).pendingChangeFlags | kChangedPosition |
                               kChangedByAncestor);
        if (own != 0)
            next &= uint8_t(~kChangedByAncestor);
        h.Slot(i).pendingChangeFlags = next;
    }

    // One record a slot in the worst case.
    const size_t bytes = sizeof(ChangeRecord) * size_t(count);
    alignas(ChangeRecord) char stackBuffer[kStackBufferLimit];
    ChangeRecord* records = bytes < kStackBufferLimit
                                ? reinterpret_cast<ChangeRecord*>(stackBuffer)
                                : static_cast<ChangeRecord*>(ZELTA_MALLOC(kMemTempAlloc, bytes));
    int32_t recorded = 0;
    for (int32_t i = slot, k = 0; k < count; ++k, i = h.nextIndices[i])
    {
        if (GetMessageInterest(h, i))
            records[recorded++] =
                ChangeRecord{h.transformPointers[i]->GetInstanceID(), flags | h.Slot(i).pendingChangeFlags};
        h.Slot(i).pendingChangeFlags = 0;
    }
    for (int32_t r = 0; r < recorded; ++r)
    {
        if (Object* target = Object::IDToPointer(records[r].instanceID))
            SendTransformChangedMessage(*static_cast<Transform*>(target), records[r].flags);
    }
    if (records != reinterpret_cast<ChangeRecord*>(stackBuffer))
        ZELTA_FREE(kMemTempAlloc, records);
    return recorded != 0;
}
} // namespace

void Transform::SendTransformChanged(int flags)
{
    if (m_TransformData.hierarchy == nullptr)
        return;
    const int32_t id = GetInstanceID();
    // A message handler may have destroyed this transform, or moved it to another store.
    if (!SendChangeToSubtree(*m_TransformData.hierarchy, m_TransformData.index, flags) ||
        Object::IDToPointer(id) == this)
        QueueStore();
}

void Transform::SendTransformChangedToModifiedTransforms()
{
    if (m_TransformData.hierarchy == nullptr)
        return;
    QueueStore();
    // The tops of the changed subtrees are collected by identifier before anything is sent: handlers
    // may reparent or destroy transforms, which frees or reuses slots and even whole stores.
    const TransformHierarchy& h = *m_TransformData.hierarchy;
    const int32_t count = h.Slot(m_TransformData.index).deepChildCount;
    TempIDList tops(count);
    int32_t covered = 0; // slots still inside the subtree of the last top
    for (int32_t i = m_TransformData.index, k = 0; k < count; ++k, i = h.nextIndices[i])
    {
        if (covered > 0)
        {
            --covered;
            continue;
        }
        if (h.Slot(i).pendingChangeFlags != 0)
        {
            tops.Push(h.transformPointers[i]->GetInstanceID());
            covered = h.Slot(i).deepChildCount - 1;
        }
    }
    for (int32_t k = 0; k < tops.Size(); ++k)
    {
        Object* object = Object::IDToPointer(tops[k]);
        if (object == nullptr)
            continue;
        const TransformAccess at = static_cast<Transform*>(object)->m_TransformData;
        if (at.hierarchy != nullptr && at.hierarchy->Slot(at.index).pendingChangeFlags != 0)
            SendChangeToSubtree(*at.hierarchy, at.index, at.hierarchy->Slot(at.index).pendingChangeFlags);
    }
}

void Transform::SendTransformParentingMessages(int flags)
{
    if (m_TransformData.hierarchy == nullptr)
        return;
    const int32_t id = GetInstanceID();
    SendChangeToSubtree(*m_TransformData.hierarchy, m_TransformData.index, flags);
    if (Object::IDToPointer(id) != this)
        return;
    if (flags & kChangedParent)
    {
        if (GameObject* gameObject = GetGameObjectPtr())
            gameObject->TransformParentHasChanged();
        if (Object::IDToPointer(id) != this)
            return;
        MessageData data;
        BroadcastMessageAny(kOnTransformParentChanged, data);
    }
    else if ((flags & kChangedSiblingOrder) && m_Father != nullptr)
        m_Father->SendToGameObject(kOnTransformChildrenChanged);
}

void Transform::SendToGameObject(const MessageIdentifier& message)
{
    MessageData data;
    SendMessageAny(message, data);
}

void Transform::BroadcastMessageAny(const MessageIdentifier& message, MessageData& data)
{
    if (m_TransformData.hierarchy == nullptr)
        return;
    const TransformHierarchy& h = *m_TransformData.hierarchy;
    const int32_t count = h.Slot(m_TransformData.index).deepChildCount;
    // Collected first, by identifier: a receiver may reparent or destroy part of the subtree.
    TempIDList targets(count);
    for (int32_t i = m_TransformData.index, k = 0; k < count; ++k, i = h.nextIndices[i])
        targets.Push(h.transformPointers[i]->GetInstanceID());
    for (int32_t k = 0; k < targets.Size(); ++k)
    {
        if (Object* target = Object::IDToPointer(targets[k]))
            static_cast<Transform*>(target)->SendMessageAny(message, data);
    }
}

bool Transform::GetHasChangedDeprecated() const
{
    if (m_TransformData.hierarchy == nullptr || gTransformChangeDispatch == nullptr)
        return false;
    return (m_TransformData.hierarchy->Slot(m_TransformData.index).systemChanged &
            gTransformChangeDispatch->GetHasChangedSystemMask()) != 0;
}

void Transform::SetHasChangedDeprecated(bool changed)
{
    if (m_TransformData.hierarchy == nullptr || gTransformChangeDispatch == nullptr)
        return;
    TransformHierarchy& h = *m_TransformData.hierarchy;
    const uint32_t bit = gTransformChangeDispatch->GetHasChangedSystemMask();
    if (changed)
    {
        h.Slot(m_TransformData.index).systemChanged |= bit;
        h.combinedSystemChanged |= bit;
    }
    else
        h.Slot(m_TransformData.index).systemChanged &= ~bit;
}

void Transform::SetIsDispatchInterested(TransformChangeSystemHandle handle, bool interested)
{
    EnsureTransformHierarchyExists();
    if (gTransformChangeDispatch != nullptr)
        gTransformChangeDispatch->SetSystemInterested(m_TransformData, handle, interested);
}
