// Reparenting, detaching and sibling order: the Transform's children lists and the store's thread
// are changed together so that every subtree stays one contiguous run in pre-order.
#include "Runtime/Graphics/Transform.h"

#include <algorithm>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Graphics/TransformHierarchy.h"
#include "Runtime/Graphics/TransformLocalValues.h"
#include "Runtime/Graphics/TransformMathConversion.h"
#include "Runtime/Graphics/TransformSceneRoots.h"
#include "Runtime/Graphics/TransformWorldValues.h"
#include "Runtime/Logging/LogAssert.h"

using namespace TransformInternal;

namespace
{
// Without an installed dispatch the mask is 0, so marking and moving still run but carry no
// interest bits.
uint32_t MaskForInterest(uint32_t interest)
{
    return gTransformChangeDispatch != nullptr ? gTransformChangeDispatch->GetChangeMaskForInterest(interest)
                                               : 0;
}

// Erases the first match and keeps the order of the remaining siblings; a child that is not listed
// leaves the list as it was.
void RemoveFromChildren(Transform::TransformList& children, const Transform* child)
{
    auto found = std::find(children.begin(), children.end(), child);
    if (found != children.end())
        children.erase(found);
}
} // namespace

Transform& Transform::GetRoot()
{
    Transform* t = this;
    while (t->m_Father != nullptr)
        t = t->m_Father;
    return *t;
}

int Transform::Find(const Transform* child) const
{
    auto found = std::find(m_Children.begin(), m_Children.end(), child);
    return found == m_Children.end() ? -1 : int(found - m_Children.begin());
}

// Climbs from the transform towards the root, so the cost depends on its depth and not on the size
// of inRoot's subtree. SetParent relies on it to refuse a parent that lies inside the moved
// subtree.
bool Transform::IsChildOrSameTransform(const Transform& transform, const Transform& inRoot)
{
    for (const Transform* t = &transform; t != nullptr; t = t->m_Father)
    {
        if (t == &inRoot)
            return true;
    }
    return false;
}

int Transform::GetTransformDepth(const Transform& transform)
{
    int depth = 0;
    for (const Transform* t = transform.m_Father; t != nullptr; t = t->m_Father)
        ++depth;
    return depth;
}

// Counts this transform too, so a leaf gives 1 and a parent with two leaf children gives 3. It
// walks the children lists, not the stored deepChildCount.
int Transform::CountNodesDeep() const
{
    int count = 1;
    for (const Transform* child : m_Children)
        count += child->CountNodesDeep();
    return count;
}

bool Transform::ListsChild(const Transform* child) const
{
    // From the end: a tree torn down children first, last child first, finds each at once.
    for (size_t i = m_Children.size(); i > 0; --i)
    {
        if (m_Children[i - 1] == child)
            return true;
    }
    return false;
}

// Slot of the last transform of this subtree in pre-order, found by taking the last child until a
// leaf is reached. With children B and C, and D under C, the result is D's slot; a leaf gives its
// own. New siblings are threaded in after this slot.
int32_t Transform::FindLastChildIndex() const
{
    const Transform* t = this;
    while (!t->m_Children.empty())
        t = t->m_Children.back();
    return t->m_TransformData.index;
}

// Dereferences the hierarchy without a check, so the transform must already have a slot.
void Transform::MarkChildrenChangedUpwards()
{
    MarkSlotAndAncestorsChanged(*m_TransformData.hierarchy, m_TransformData.index,
                                MaskForInterest(TransformChangeDispatch::kInterestChildren));
    QueueStore();
}

// Steps 7 to 10 of reparenting: the children lists and the slots. The insertion point in the new
// parent's store is looked up only after this subtree has left the thread, because the subtree may
// itself be the end of the new parent's run (a grandchild moved up to its grandparent).
void Transform::MoveSubtreeSlots(Transform* oldParent, Transform* newParent)
{
    TransformHierarchy* oldStore = m_TransformData.hierarchy;
    const int32_t slot = m_TransformData.index;
    // The count includes the moved transform itself, so it is both the number of slots to provide
    // and the amount by which ancestors' counts change. It is read before any slot is moved or
    // freed.
    const int32_t count = oldStore->Slot(slot).deepChildCount;
    const uint32_t moveMask = MaskForInterest(TransformChangeDispatch::kInterestHierarchyMove);

    if (oldParent != nullptr)
        RemoveFromChildren(oldParent->m_Children, this);
    // Room is needed only when the subtree enters another store; within one store it keeps the
    // slots it already has.
    if (newParent != nullptr && (oldParent == nullptr || oldParent->m_TransformData.hierarchy !=
                                                             newParent->m_TransformData.hierarchy))
        newParent->EnsureCapacityIncrease(uint32_t(count));
    m_Father = newParent;

    // oldParent cannot be null here, because SetParent returns early when the old and new parents
    // are equal, and that includes both being null.
    if (newParent == nullptr)
    {
        // child -> root: a fresh store sized to the subtree.
        TransformHierarchy* fresh = CreateTransformHierarchy(uint32_t(count));
        // The copy reads the old slots, so it has to come before they are detached and freed.
        CopyTransformSubhierarchy(*oldStore, slot, *fresh, moveMask, false);
        const int32_t last = GetLastSlotOfSubtree(*oldStore, slot);
        DetachTransformThread(*oldStore, slot, last);
        FreeTransformThread(*oldStore, slot, last);
        // Ancestors in the old store lose the whole subtree: a parent with a count of 5 that gives
        // up a subtree of 2 ends at 3.
        UpdateDeepChildCountUpwards(*oldStore, oldParent->m_TransformData.index, -count);
        UpdateTransformAccessors(*fresh, 0);
        return;
    }

    // Read after EnsureCapacityIncrease, so that both values describe the new parent's store as it
    // is once there is room.
    TransformHierarchy* newStore = newParent->m_TransformData.hierarchy;
    const int32_t parentSlot = newParent->m_TransformData.index;
    // Within one store only the thread is relinked. oldParent is not null: a root's store holds
    // its own descendants, and SetParent has refused those as parents.
    if (oldStore == newStore)
    {
        const int32_t last = GetLastSlotOfSubtree(*oldStore, slot);
        DetachTransformThread(*oldStore, slot, last);
        UpdateDeepChildCountUpwards(*oldStore, oldParent->m_TransformData.index, -count);
        // The insertion point is looked up before this transform joins m_Children. Once listed as
        // the last child, it would lead FindLastChildIndex to the end of the very run being
        // inserted.
        InsertTransformThread(*newStore, newParent->FindLastChildIndex(), slot, last);
        UpdateDeepChildCountUpwards(*newStore, parentSlot, count);
        newParent->m_Children.push_back(this);
        UpdateTransformAccessors(*newStore, slot);
        return;
    }

    int32_t first = -1, last = -1;
    // Copies the subtree into free slots of the new store and reports the first and last of them.
    // The copied run still has to be threaded in behind the new parent's last descendant.
    const bool added = AddTransformSubhierarchy(*oldStore, slot, *newStore, moveMask, false, first, last);
    Assert(added);
    // A former root takes everything in its store along, so the old store is destroyed whole
    // instead of having a run detached and freed. There are no old ancestors whose counts need
    // correcting.
    if (oldParent == nullptr)
    {
        InsertTransformThread(*newStore, newParent->FindLastChildIndex(), first, last);
        UpdateDeepChildCountUpwards(*newStore, parentSlot, count);
        newParent->m_Children.push_back(this);
        UpdateTransformAccessors(*newStore, first);
        DestroyTransformHierarchy(oldStore);
        return;
    }
    const int32_t oldLast = GetLastSlotOfSubtree(*oldStore, slot);
    DetachTransformThread(*oldStore, slot, oldLast);
    FreeTransformThread(*oldStore, slot, oldLast);
    UpdateDeepChildCountUpwards(*oldStore, oldParent->m_TransformData.index, -count);
    InsertTransformThread(*newStore, newParent->FindLastChildIndex(), first, last);
    UpdateDeepChildCountUpwards(*newStore, parentSlot, count);
    newParent->m_Children.push_back(this);
    UpdateTransformAccessors(*newStore, first);
}

// Returns true when the parent is already the requested one, and false, with nothing changed, when
// the move is refused. Otherwise the order is fixed: warn listeners, capture world values, move
// slots and lists, mark and restore values, send messages, then update the scene's root list.
bool Transform::SetParent(Transform* newParent, SetParentOption option)
{
    if (newParent == m_Father)
        return true;
    // Either end being destroyed is refused silently, whereas an activation in progress on the old
    // or new parent is also logged.
    if ((GetGameObjectActivationState() & GameObject::kBeingDestroyed) ||
        (newParent != nullptr && (newParent->GetGameObjectActivationState() & GameObject::kBeingDestroyed)))
        return false;
    if ((m_Father != nullptr &&
         (m_Father->GetGameObjectActivationState() & GameObject::kActivationInProgressMask)) ||
        (newParent != nullptr &&
         (newParent->GetGameObjectActivationState() & GameObject::kActivationInProgressMask)))
    {
        ErrorStringObjectID("Cannot change GameObject hierarchy while activating or deactivating the parent.",
                            GetInstanceID());
        return false;
    }
    // Attaching a transform below itself would close a loop in the parent chain, and walks such as
    // GetRoot would not end.
    if (newParent != nullptr && IsChildOrSameTransform(*newParent, *this))
        return false;

    // MoveSubtreeSlots and the world getters read slots directly, so both transforms need one
    // before going further.
    EnsureTransformHierarchyExists();
    if (newParent != nullptr)
        newParent->EnsureTransformHierarchyExists();
    MessageData noData;
    // Sent before anything moves, so receivers still find the old parent in place.
    BroadcastMessageAny(kOnBeforeTransformParentChanged, noData);

    math::float4 worldPosition, worldRotation;
    math::affineX worldScale;
    // World values depend on the ancestors, so they have to be captured while the old parent chain
    // still applies.
    if (option == kWorldPositionStays)
    {
        GetWorldPositionAndRotation(m_TransformData, worldPosition, worldRotation);
        worldScale = TransformInternal::GetWorldScale(m_TransformData);
    }

    Transform* oldParent = m_Father;
    MoveSubtreeSlots(oldParent, newParent);

    if (oldParent != nullptr)
        oldParent->MarkChildrenChangedUpwards();
    if (newParent != nullptr)
        newParent->MarkChildrenChangedUpwards();
    MarkTRSChanged(m_TransformData, true, true);
    // Writes the captured world values back under the new parent. With unrotated, unscaled
    // parents, a child at local x 2 under a parent at x 10 is at world x 12; below a parent at x 5
    // its local x becomes 7. Without this option the local values stay and the world pose follows
    // the new parent.
    if (option == kWorldPositionStays)
        SetGlobalMatrixLossy(m_TransformData, worldPosition, worldRotation, worldScale);

    QueueStore();
    // Messages go out only after lists, slots and values agree, because a handler may query the
    // hierarchy.
    SendTransformParentingMessages(kChangedPosition | kChangedRotation | kChangedScale | kChangedParent);
    if (oldParent != nullptr)
        oldParent->SendToGameObject(kOnTransformChildrenChanged);
    if (newParent != nullptr)
        newParent->SendToGameObject(kOnTransformChildrenChanged);

    // Only roots are in a scene's list. A former root leaves it; a new root joins the old parent's
    // scene, or the active scene when that parent has none.
    if (oldParent == nullptr)
        UnlinkTransformSceneRoot(*this);
    else if (newParent == nullptr && IsSceneRoot())
    {
        ZeltaScene* scene = oldParent->GetScene();
        LinkTransformSceneRoot(*this, scene != nullptr ? scene : GetActiveSceneForTransformRoots());
    }
    return true;
}

// Without kRemoveParentReleaseSlots only the parent's children list changes and the slots are left
// alone. With it, the subtree's slots are released as well and the parent is told.
void Transform::RemoveFromParent(RemoveParentFlags flags)
{
    Transform* parent = m_Father;
    if (parent == nullptr)
        return;
    // Teardown that goes last child first hits this case each time and avoids the linear search.
    if (!parent->m_Children.empty() && parent->m_Children.back() == this)
        parent->m_Children.pop_back();
    else
        RemoveFromChildren(parent->m_Children, this);
    if (flags != kRemoveParentReleaseSlots || m_TransformData.hierarchy == nullptr)
        return;

    TransformHierarchy& h = *m_TransformData.hierarchy;
    const int32_t slot = m_TransformData.index;
    const int32_t count = h.Slot(slot).deepChildCount;
    // The end of the run is taken while the thread is still intact.
    const int32_t last = GetLastSlotOfSubtree(h, slot);
    // The released slots go back to the free thread and will be handed to other transforms, so the
    // subtree must not keep pointing at them (its destruction would otherwise touch live slots).
    for (int32_t i = slot, k = 0; k < count; ++k, i = h.nextIndices[i])
        h.transformPointers[i]->SetTransformAccessInternal(TransformAccess::Null());
    // Comes after the loop, which follows nextIndices through the run and needs those links
    // unbroken.
    DetachTransformThread(h, slot, last);
    FreeTransformThread(h, slot, last);
    UpdateDeepChildCountUpwards(h, parent->m_TransformData.index, -count);
    parent->MarkChildrenChangedUpwards();
    // A parent that is itself being destroyed has nobody left to tell.
    if ((parent->GetGameObjectActivationState() & GameObject::kBeingDestroyed) == 0)
        parent->SendToGameObject(kOnTransformChildrenChanged);
}

// A root reports 0, the same value as a first child.
int Transform::GetSiblingIndex() const
{
    return m_Father != nullptr ? m_Father->Find(this) : 0;
}

// Moves this transform within its parent's list and moves its whole run in the thread to match.
// Ancestor counts are not touched, since the subtree stays below the same parent.
void Transform::SetSiblingIndexInternal(int index, bool notify)
{
    if (m_Father == nullptr)
        return;
    TransformList& siblings = m_Father->m_Children;
    const size_t count = siblings.size();
    if (uint32_t(index) < count && siblings[uint32_t(index)] == this)
        return;
    // The unsigned cast turns a negative index into a very large one, so it is clamped to the end
    // like any index that is too high: with 4 siblings, both 9 and -1 give 3.
    const size_t target = std::min<size_t>(uint32_t(index), count - 1);
    RemoveFromChildren(siblings, this);
    siblings.insert(siblings.begin() + ptrdiff_t(target), this);

    if (m_TransformData.hierarchy != nullptr)
    {
        TransformHierarchy& h = *m_TransformData.hierarchy;
        const int32_t slot = m_TransformData.index;
        const int32_t last = GetLastSlotOfSubtree(h, slot);
        DetachTransformThread(h, slot, last);
        // The list already has its new order here. The run goes straight after the parent when it
        // comes first, otherwise after the last descendant of the preceding sibling, so that it
        // does not split that sibling's run.
        const int32_t after =
            target == 0 ? m_Father->m_TransformData.index : siblings[target - 1]->FindLastChildIndex();
        InsertTransformThread(h, after, slot, last);
    }
    if (notify)
    {
        m_Father->MarkChildrenChangedUpwards();
        QueueStore();
        SendTransformParentingMessages(kChangedSiblingOrder);
    }
}

// A null sibling means the first place. A sibling under another parent, or the transform itself,
// changes nothing.
void Transform::MoveAfterSiblingInternal(Transform* sibling, bool notify)
{
    if (sibling == nullptr)
    {
        SetSiblingIndexInternal(0, notify);
        return;
    }
    if (sibling->m_Father != m_Father || m_Father == nullptr || IsChildOrSameTransform(*sibling, *this))
        return;
    const int siblingIndex = sibling->GetSiblingIndex();
    const int ownIndex = GetSiblingIndex();
    // Removing this transform shifts later siblings down by one. In A, B, C, D, moving D after A
    // uses index 0 + 1 and gives A, D, B, C; moving A after C uses C's index 2 unchanged and gives
    // B, C, A, D.
    SetSiblingIndexInternal(siblingIndex < ownIndex ? siblingIndex + 1 : siblingIndex, notify);
}

// Null for a root and for a first child.
Transform* Transform::FindPreviousSibling() const
{
    const int index = GetSiblingIndex();
    return (m_Father != nullptr && index > 0) ? m_Father->m_Children[size_t(index - 1)] : nullptr;
}
