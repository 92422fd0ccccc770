/*
 * Ties each transform to a slot in a store shared by its whole tree, and builds, resizes and frees
 * those stores. Waking a transform creates the store if needed, from the tree's root down, taking
 * values from the old slot or, without one, from the serialized copies. Whenever slots move, the
 * transforms' handles must be repointed before the old store is freed. Cleanup runs the other way:
 * the scene link goes first, then the parent link, the children's links and finally the store.
 */
#include "Runtime/Graphics/Transform.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/TypeRecords.h"
#include "Runtime/Core/FormatString.h"
#include "Runtime/Graphics/TransformHierarchy.h"
#include "Runtime/Graphics/TransformLocalValues.h"
#include "Runtime/Graphics/TransformMathConversion.h"
#include "Runtime/Graphics/TransformSceneRoots.h"
#include "Runtime/Logging/LogAssert.h"

ZELTA_DEFINE_OBJECT(Transform, Transform)

using namespace TransformInternal;

namespace
{
TransformChangeSystemHandle s_HasChangedSystem;

uint32_t HierarchyMoveMask()
{
    return gTransformChangeDispatch != nullptr ? gTransformChangeDispatch->GetChangeMaskForInterest(
                                                     TransformChangeDispatch::kInterestHierarchyMove)
                                               : 0;
}
} // namespace

Transform::Transform(MemLabelId label, ObjectCreationMode mode) : Zelta::Component(label, mode) {}

Transform::~Transform()
{
    // May run on the batch-deletion thread: MainThreadCleanup already released the slot.
}

// The dispatch has to exist before a system can be registered with it. The handle kept here stands
// for any change of position, rotation or scale.
void Transform::InitializeClass()
{
    TransformChangeDispatch::InitializeClass();
    s_HasChangedSystem = gTransformChangeDispatch->RegisterSystem(
        TransformChangeDispatch::kInterestTranslation | TransformChangeDispatch::kInterestRotation |
        TransformChangeDispatch::kInterestScale);
    gTransformChangeDispatch->SetHasChangedSystem(s_HasChangedSystem);
    InstallGameObjectHierarchyCallbacks();
}

void Transform::CleanupClass()
{
    s_HasChangedSystem = TransformChangeSystemHandle();
    TransformChangeDispatch::CleanupClass();
}

TransformChangeSystemHandle Transform::GetHasChangedSystem()
{
    return s_HasChangedSystem;
}

// Only the serialized copies are written here; a live slot takes them over when AwakeFromLoad runs
// in its default mode.
void Transform::Reset()
{
    Zelta::Component::Reset();
    m_LocalRotation = Quaternionf::identity;
    m_LocalPosition = Vector3f::zero;
    m_LocalScale = Vector3f::one;
}

void Transform::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Zelta::Component::AwakeFromLoad(mode);
    // This is read before the store is ensured, because a store built by that call has already
    // taken the serialized values. Only a transform that was live before needs them pushed into
    // its slot and announced.
    const bool existed = m_TransformData.hierarchy != nullptr;
    EnsureTransformHierarchyExists();
    if (mode == kAwakeDefault && existed)
    {
        ApplySerializedToRuntimeData();
        MarkTRSChanged(m_TransformData, true, true);
        SendTransformChanged(kChangedPosition | kChangedRotation | kChangedScale | kChangedReapplied);
    }
    if (m_SceneRootLink.scene == nullptr && IsSceneRoot())
        LinkTransformSceneRoot(*this, GetSceneForNewTransformRoots());
}

// A root answers from its own link; a child climbs to the topmost parent and uses that one, so the
// cost grows with depth.
ZeltaScene* Transform::GetScene() const
{
    if (m_SceneRootLink.scene != nullptr)
        return m_SceneRootLink.scene;
    const Transform* root = this;
    while (root->m_Father != nullptr)
        root = root->m_Father;
    return root->m_SceneRootLink.scene;
}

void Transform::MainThreadCleanup()
{
    UnlinkTransformSceneRoot(*this);
    // Children of a tree being destroyed are cleaned up before their parents: each gives its slots
    // back, so the store never lists a freed transform.
    if (m_Father != nullptr && m_Father->ListsChild(this))
    {
        // A transform that never woke holds no slots, but its parent must not keep listing it.
        RemoveFromParent(m_TransformData.hierarchy != nullptr ? kRemoveParentReleaseSlots
                                                              : kRemoveParentUnlinkOnly);
    }
    // Children that outlive their parent (it was destroyed alone, not with its tree) lose the link
    // instead of pointing at freed memory.
    for (Transform* child : m_Children)
    {
        if (child != nullptr && child->m_Father == this)
            child->m_Father = nullptr;
    }
    // Whatever still points into the store loses its slot with it.
    if (m_TransformData.hierarchy != nullptr && m_TransformData.index == 0)
        DestroyStoreAndDetachTransforms(m_TransformData.hierarchy);
    m_TransformData = TransformAccess::Null();
    Zelta::Component::MainThreadCleanup();
}

void Transform::ApplySerializedToRuntimeData()
{
    InitLocalTRS(m_TransformData, math::ToFloat4(m_LocalPosition), math::ToFloat4(m_LocalRotation),
                 math::ToFloat4(m_LocalScale));
}

// Before waking there is no slot and the serialized copies are already the true values, so they
// are left alone.
void Transform::ApplyRuntimeToSerializedData()
{
    if (m_TransformData.hierarchy == nullptr)
        return;
    const math::trsX& x = GetLocalTRS(m_TransformData);
    m_LocalPosition = math::ToVector3f(x.t);
    m_LocalRotation = math::ToQuaternionf(x.q);
    m_LocalScale = math::ToVector3f(x.s);
}

bool Transform::WillHandleTransformChanged() const
{
    GameObject* gameObject = GetGameObjectPtr();
    return gameObject != nullptr && gameObject->WillHandleMessage(kOnTransformChanged);
}

int Transform::CalculateSupportedMessages()
{
    return WillHandleTransformChanged() ? kSupportsTransformChanged : 0;
}

// The slot caches whether the game object listens for transform changes. Without a slot nothing is
// lost, since the interest is asked for again when the slot is first filled.
void Transform::SupportedMessagesDidChange(int mask)
{
    if (m_TransformData.hierarchy != nullptr)
        SetMessageInterest(*m_TransformData.hierarchy, m_TransformData.index,
                           (mask & kSupportsTransformChanged) != 0);
}

int Transform::GetGameObjectActivationState() const
{
    const GameObject* gameObject = GetGameObjectPtr();
    return gameObject != nullptr ? gameObject->GetActivationState() : 0;
}

uint32_t Transform::GetHierarchyCapacity() const
{
    return m_TransformData.hierarchy != nullptr ? m_TransformData.hierarchy->capacity : 0;
}

uint32_t Transform::GetHierarchyCount() const
{
    return m_TransformData.hierarchy != nullptr ? uint32_t(m_TransformData.hierarchy->Slot(0).deepChildCount)
                                                : 0;
}

// The count includes the transform itself, so a woken leaf gives 1, while one that has not woken
// gives 0.
int32_t Transform::GetAllChildrenCount() const
{
    return m_TransformData.hierarchy != nullptr
               ? m_TransformData.hierarchy->Slot(m_TransformData.index).deepChildCount
               : 0;
}

void Transform::EnsureTransformHierarchyExists()
{
    if (m_TransformData.hierarchy == nullptr)
        RebuildTransformHierarchy();
}

// Slots are handed out parent first, then each child with its whole subtree. For a root with
// children A and B, where A has one child, the root gets 0, A gets 1, its child 2 and B 3.
// `nextSlot` is shared by the entire recursion, and m_TransformData is left unchanged so the old
// slots stay readable.
void Transform::InitializeTransformHierarchyRecursive(TransformHierarchy& h, int32_t& nextSlot,
                                                      int32_t parentSlot, StoreList& replacedStores)
{
    const int32_t slot = nextSlot++;
    h.parentIndices[slot] = parentSlot;
    h.transformPointers[slot] = this;
    const TransformAccess previous = m_TransformData;
    if (previous.hierarchy != nullptr)
    {
        // A transform that was the root of a store of its own gives that store up.
        if (previous.index == 0)
            replacedStores.push_back(previous.hierarchy);
        const TransformHierarchy& old = *previous.hierarchy;
        // The old slot wins over the serialized copies, which may be out of date once a transform
        // is live.
        h.Slot(slot).trs = old.Slot(previous.index).trs;
        h.Slot(slot).transformType = old.Slot(previous.index).transformType;
        SetMessageInterest(h, slot, GetMessageInterest(old, previous.index));
        h.Slot(slot).systemChanged = old.Slot(previous.index).systemChanged;
        h.Slot(slot).systemInterested = old.Slot(previous.index).systemInterested;
        // Changes deferred in the old store are still owed to their listeners.
        h.Slot(slot).pendingChangeFlags = old.Slot(previous.index).pendingChangeFlags;
    }
    else
    {
        InitLocalTRS(TransformAccess{&h, slot}, math::ToFloat4(m_LocalPosition),
                     math::ToFloat4(m_LocalRotation), math::ToFloat4(m_LocalScale));
        SetMessageInterest(h, slot, WillHandleTransformChanged());
        h.Slot(slot).pendingChangeFlags = 0;
        // A transform new to any store starts out both changed and interested for the has-changed
        // system, so its first appearance counts as a change.
        const uint32_t hasChanged =
            gTransformChangeDispatch != nullptr ? gTransformChangeDispatch->GetHasChangedSystemMask() : 0;
        h.Slot(slot).systemChanged = hasChanged;
        h.Slot(slot).systemInterested = hasChanged;
    }
    // The store-wide mask gathers the bits of every slot, so a set bit in any slot also shows up
    // here.
    h.combinedSystemChanged |= h.Slot(slot).systemChanged;
    for (Transform* child : m_Children)
        child->InitializeTransformHierarchyRecursive(h, nextSlot, slot, replacedStores);
    // All descendants have taken their slots by now, so the difference is the subtree size
    // including this transform: in the example above, A gets 3 - 1 = 2 and the root 4.
    h.Slot(slot).deepChildCount = nextSlot - slot;
}

// Rebuilding starts at the root whichever transform asked for it, because one store serves the
// whole tree. The node count must match what the recursion visits, as it fixes the number of
// slots.
void Transform::RebuildTransformHierarchy()
{
    Transform& root = GetRoot();
    const int32_t count = root.CountNodesDeep();
    TransformHierarchy* h = CreateTransformHierarchy(uint32_t(count));
    AllocateTransformThread(*h, count);

    // Old stores are released only when their root moved into the new store: a store whose root is
    // elsewhere still serves that other tree.
    StoreList replacedStores(kMemTempAlloc);
    int32_t nextSlot = 0;
    root.InitializeTransformHierarchyRecursive(*h, nextSlot, -1, replacedStores);
    // Handles are switched in a second pass, after every old slot has been copied.
    for (int32_t i = 0; i < count; ++i)
        h->transformPointers[i]->m_TransformData = TransformAccess{h, i};
    // Every transform that moved is already repointed, so only the stragglers are detached here.
    for (TransformHierarchy* old : replacedStores)
        DestroyStoreAndDetachTransforms(old);
    QueueStore();
}

void Transform::SetHierarchyCapacity(uint32_t capacity)
{
    EnsureTransformHierarchyExists();
    TransformHierarchy* old = m_TransformData.hierarchy;
    const uint32_t count = uint32_t(old->Slot(0).deepChildCount);
    if (capacity < count)
    {
        // Fewer slots than transforms would cut the tree; the native entry clamps like the script one.
        WarningString(FormatString(
            "Changing desired transform hierarchy capacity (%i) to the current transform count (%i)",
            int(capacity), int(count)));
        capacity = count;
    }
    // This test follows the clamp, so a request below the transform count does nothing when the
    // store is already exactly full.
    if (capacity == old->capacity)
        return;
    TransformHierarchy* h = CreateTransformHierarchy(capacity);
    // The order matters: the slots are copied, the transforms are pointed at the copies, and only
    // then is the old store freed. Since none of the tree's transforms refer to it any more, it
    // can go without the detaching walk.
    CopyTransformSubhierarchy(*old, 0, *h, HierarchyMoveMask(), false);
    UpdateTransformAccessors(*h, 0);
    DestroyTransformHierarchy(old);
    if (gTransformChangeDispatch != nullptr)
        gTransformChangeDispatch->QueueTransformChangeIfHasChanged(*h);
}

// Growing to twice the need leaves room for later additions: with 8 of 10 slots used, adding 4
// needs 12 and allocates 24. `h` refers to the store that the resize frees, so it must not be read
// after that call.
void Transform::EnsureCapacityIncrease(uint32_t count)
{
    EnsureTransformHierarchyExists();
    const TransformHierarchy& h = *m_TransformData.hierarchy;
    const uint32_t used = uint32_t(h.Slot(0).deepChildCount);
    if (h.capacity < used + count)
        SetHierarchyCapacity(2 * (used + count));
}

void Transform::QueueStore()
{
    if (gTransformChangeDispatch != nullptr && m_TransformData.hierarchy != nullptr)
        gTransformChangeDispatch->QueueTransformChangeIfHasChanged(*m_TransformData.hierarchy);
}

namespace TransformInternal
{
// Slots of a subtree need not be neighbours, so the walk follows nextIndices and stops by count
// rather than at the end of the list. Parents come before their children, so a father inside the
// run already has its new index when a child reads it; the father of `first` must have a valid
// index beforehand.
void UpdateTransformAccessors(TransformHierarchy& h, int32_t first)
{
    int32_t slot = first;
    for (int32_t k = h.Slot(first).deepChildCount; k > 0; --k, slot = h.nextIndices[slot])
    {
        Transform* transform = h.transformPointers[slot];
        transform->SetTransformAccessInternal(TransformAccess{&h, slot});
        const Transform* father = transform->GetParent();
        // Slot 0 gets -1 without asking its father, as does a transform that has none.
        h.parentIndices[slot] = (slot == 0 || father == nullptr) ? -1 : father->GetTransformHierarchyIndex();
    }
}

void DestroyStoreAndDetachTransforms(TransformHierarchy* h)
{
    if (h == nullptr)
        return;
    if (h->Slot(0).deepChildCount > 0)
    {
        for (int32_t i = 0; i != -1; i = h->nextIndices[i])
        {
            Transform* transform = h->transformPointers[i];
            // A transform that has moved to another store or slot keeps its new handle; only one
            // still pointing at exactly this slot is detached. That is what lets a rebuild free an
            // old store after its transforms have moved out.
            if (transform != nullptr && transform->GetTransformAccess().hierarchy == h &&
                transform->GetTransformHierarchyIndex() == i)
                transform->SetTransformAccessInternal(TransformAccess::Null());
        }
    }
    DestroyTransformHierarchy(h);
}
} // namespace TransformInternal
