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
struct ChangeRecord
{
    Transform* transform;
    int flags;
};

// Temporary buffers below this size live on the stack.
const size_t kStackBufferLimit = 2000;

void SendTransformChangedMessage(Transform& transform, int flags)
{
    MessageData data;
    data.SetInt(&ZeltaTypes::NonClassInt, flags);
    transform.SendMessageAny(kOnTransformChanged, data);
}

// Steps 1 to 4 of sending a change: spread the flags to the subtree, collect the interested slots,
// clear the walked pending bytes, then deliver. Returns after the messages went out.
void SendChangeToSubtree(TransformHierarchy& h, int32_t slot, int flags)
{
    const int32_t count = h.deepChildCount[slot];
    if (count == 1)
    {
        // A leaf, the common case of setters: no spreading and at most one message.
        const int own = h.pendingChangeFlags[slot] | (flags & kPendingChangeMask);
        h.pendingChangeFlags[slot] = 0;
        if (GetMessageInterest(h, slot))
            SendTransformChangedMessage(*h.transformPointers[slot], flags | own);
        return;
    }
    h.pendingChangeFlags[slot] |= uint8_t(flags & kPendingChangeMask);
    for (int32_t i = h.nextIndices[slot], k = 1; k < count; ++k, i = h.nextIndices[i])
    {
        const uint8_t own = h.pendingChangeFlags[i];
        uint8_t next =
            uint8_t(own | h.pendingChangeFlags[h.parentIndices[i]] | kChangedPosition | kChangedByAncestor);
        if (own != 0)
            next &= uint8_t(~kChangedByAncestor);
        h.pendingChangeFlags[i] = next;
    }

    // One record a slot in the worst case; a record is a pointer and an int, so its size is taken
    // from the type rather than assumed.
    const size_t bytes = sizeof(ChangeRecord) * size_t(count);
    alignas(ChangeRecord) char stackBuffer[kStackBufferLimit];
    ChangeRecord* records = bytes < kStackBufferLimit
                                ? reinterpret_cast<ChangeRecord*>(stackBuffer)
                                : static_cast<ChangeRecord*>(ZELTA_MALLOC(kMemTempAlloc, bytes));
    int32_t recorded = 0;
    for (int32_t i = slot, k = 0; k < count; ++k, i = h.nextIndices[i])
    {
        if (GetMessageInterest(h, i))
            records[recorded++] = ChangeRecord{h.transformPointers[i], flags | h.pendingChangeFlags[i]};
        h.pendingChangeFlags[i] = 0;
    }
    for (int32_t r = 0; r < recorded; ++r)
        SendTransformChangedMessage(*records[r].transform, records[r].flags);
    if (records != reinterpret_cast<ChangeRecord*>(stackBuffer))
        ZELTA_FREE(kMemTempAlloc, records);
}
} // namespace

void Transform::SendTransformChanged(int flags)
{
    if (m_TransformData.hierarchy == nullptr)
        return;
    SendChangeToSubtree(*m_TransformData.hierarchy, m_TransformData.index, flags);
    // Read again: a message handler may have moved this transform to another store.
    QueueStore();
}

void Transform::SendTransformChangedToModifiedTransforms()
{
    if (m_TransformData.hierarchy == nullptr)
        return;
    TransformHierarchy& h = *m_TransformData.hierarchy;
    QueueStore();
    const int32_t slot = m_TransformData.index;
    int32_t remaining = h.deepChildCount[slot];
    int32_t i = slot;
    while (remaining > 0 && i != -1)
    {
        const int32_t subtree = h.deepChildCount[i];
        if (h.pendingChangeFlags[i] == 0)
        {
            i = h.nextIndices[i];
            --remaining;
            continue;
        }
        // The subtree's end is found before sending: a message handler must not change what is
        // skipped (sending clears only pending bytes).
        const int32_t after = h.nextIndices[GetLastSlotOfSubtree(h, i)];
        SendChangeToSubtree(h, i, h.pendingChangeFlags[i]);
        remaining -= subtree;
        i = after;
    }
}

void Transform::SendTransformParentingMessages(int flags)
{
    if (m_TransformData.hierarchy == nullptr)
        return;
    SendChangeToSubtree(*m_TransformData.hierarchy, m_TransformData.index, flags);
    if (flags & kChangedParent)
    {
        if (GameObject* gameObject = GetGameObjectPtr())
            gameObject->TransformParentHasChanged();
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
    const int32_t count = h.deepChildCount[m_TransformData.index];
    // Collected first, by identifier: a receiver may reparent or destroy part of the subtree.
    const size_t bytes = sizeof(int32_t) * size_t(count);
    alignas(int32_t) char stackBuffer[kStackBufferLimit];
    int32_t* targets = bytes < kStackBufferLimit ? reinterpret_cast<int32_t*>(stackBuffer)
                                                 : static_cast<int32_t*>(ZELTA_MALLOC(kMemTempAlloc, bytes));
    for (int32_t i = m_TransformData.index, k = 0; k < count; ++k, i = h.nextIndices[i])
        targets[k] = h.transformPointers[i]->GetInstanceID();
    for (int32_t k = 0; k < count; ++k)
    {
        if (Object* target = Object::IDToPointer(targets[k]))
            static_cast<Transform*>(target)->SendMessageAny(message, data);
    }
    if (targets != reinterpret_cast<int32_t*>(stackBuffer))
        ZELTA_FREE(kMemTempAlloc, targets);
}

bool Transform::GetHasChangedDeprecated() const
{
    if (m_TransformData.hierarchy == nullptr || gTransformChangeDispatch == nullptr)
        return false;
    return (m_TransformData.hierarchy->systemChanged[m_TransformData.index] &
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
        h.systemChanged[m_TransformData.index] |= bit;
        h.combinedSystemChanged |= bit;
    }
    else
        h.systemChanged[m_TransformData.index] &= ~bit;
}

void Transform::SetIsDispatchInterested(TransformChangeSystemHandle handle, bool interested)
{
    EnsureTransformHierarchyExists();
    if (gTransformChangeDispatch != nullptr)
        gTransformChangeDispatch->SetSystemInterested(m_TransformData, handle, interested);
}
