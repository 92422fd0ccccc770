#pragma once
// The transform of a game object: its local position, rotation and scale relative to its parent,
// and its place in a tree. While the game runs the values live in the tree's TransformHierarchy slot;
// the serialized copies below are true only before waking and when written.
#include <cstdint>

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Graphics/TransformAccess.h"
#include "Runtime/Graphics/TransformChangeDispatch.h"
#include "Runtime/Graphics/TransformSceneRoots.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/RotationOrder.h"
#include "Runtime/Math/Vector3.h"

// Change flags: the int of "OnTransformChanged".
enum TransformChangeFlags
{
    kChangedPosition = 0x1,
    kChangedRotation = 0x2,
    kChangedScale = 0x8,
    kChangedByAncestor = 0x10,
    kChangedParent = 0x80,
    kChangedReapplied = 0x100,
    kChangedSiblingOrder = 0x200,
    kPendingChangeMask = 0x3F,
};

enum SetParentOption
{
    kWorldPositionStays = 1,
    kLocalPositionStays = 2,
};

enum RemoveParentFlags
{
    kRemoveParentUnlinkOnly = 0,
    kRemoveParentReleaseSlots = 1,
};

// Supported-message bit of a game object whose components handle "OnTransformChanged".
const int kSupportsTransformChanged = 8;

class Transform : public Zelta::Component
{
    ZELTA_DECLARE_OBJECT(Transform)
public:
    using TransformList = dynamic_array<Transform*>;

    Transform(MemLabelId label, ObjectCreationMode mode);
    ~Transform() override;

    static void InitializeClass();
    static void CleanupClass();
    static TransformChangeSystemHandle GetHasChangedSystem();
    // Game objects walk the hierarchy through the transforms; InitializeClass installs this.
    static void InstallGameObjectHierarchyCallbacks();

    // Lifecycle.
    void Reset() override;
    void CheckConsistency() override;
    // Enters the hierarchy; with mode 0 (values re-applied to a live object) the serialized copies
    // are pushed into the slot and announced.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void MainThreadCleanup() override;
    int CalculateSupportedMessages() override;
    void SupportedMessagesDidChange(int mask) override;
    void ApplyRuntimeToSerializedData();

    DECLARE_OBJECT_SERIALIZE()
public:
    // Instantiated with the redirects (TransformSerialize.cpp).
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Slot handles and capacity.
    TransformAccess GetTransformAccess() { return m_TransformData; }
    TransformAccessReadOnly GetTransformAccess() const { return m_TransformData; }
    int32_t GetTransformHierarchyIndex() const { return m_TransformData.index; }
    // For the store code only: slot moves repoint the transforms they move.
    void SetTransformAccessInternal(TransformAccess access) { m_TransformData = access; }
    uint32_t GetHierarchyCapacity() const;
    uint32_t GetHierarchyCount() const;
    int32_t GetAllChildrenCount() const;
    void EnsureTransformHierarchyExists();
    void RebuildTransformHierarchy();
    void SetHierarchyCapacity(uint32_t capacity);
    void EnsureCapacityIncrease(uint32_t count);

    // Local values. Euler angles are in degrees.
    Vector3f GetLocalPosition() const;
    Quaternionf GetLocalRotation() const;
    Vector3f GetLocalScale() const;
    Vector3f GetLocalEulerAngles(math::RotationOrder order = math::kOrderZeltaDefault) const;
    void SetLocalPosition(const Vector3f& p);
    void SetLocalRotation(const Quaternionf& q);
    void SetLocalScale(const Vector3f& s);
    void SetLocalTRS(const Vector3f& t, const Quaternionf& q, const Vector3f& s);
    void SetLocalEulerAngles(const Vector3f& degrees, math::RotationOrder order = math::kOrderZeltaDefault);
    void RotateAroundLocal(const Vector3f& axis, float radians);
    void SetLocalPositionWithoutNotification(const Vector3f& p);
    void SetLocalRotationWithoutNotification(const Quaternionf& q);
    void SetLocalScaleWithoutNotification(const Vector3f& s);

    // World values.
    Vector3f GetPosition() const;
    Quaternionf GetRotation() const;
    void GetPositionAndRotation(Vector3f& position, Quaternionf& rotation) const;
    Vector3f GetWorldScaleLossy() const;
    Matrix3x3f GetWorldScale() const;
    Matrix4x4f GetLocalToWorldMatrix() const;
    Matrix4x4f GetWorldToLocalMatrix() const;
    Matrix4x4f GetLocalToWorldMatrixNoScale() const;
    Matrix4x4f GetWorldToLocalMatrixNoScale() const;
    Vector3f TransformPoint(const Vector3f& p) const;
    Vector3f InverseTransformPoint(const Vector3f& p) const;
    Vector3f TransformDirection(const Vector3f& d) const;
    Vector3f InverseTransformDirection(const Vector3f& d) const;
    Vector3f TransformVector(const Vector3f& v) const;
    Vector3f InverseTransformVector(const Vector3f& v) const;
    Vector3f TransformPointWithLocalOffset(const Vector3f& p, const Vector3f& localOffset) const;
    void SetPosition(const Vector3f& p);
    void SetRotation(const Quaternionf& q);
    void SetPositionAndRotation(const Vector3f& p, const Quaternionf& q);
    void SetPositionWithLocalOffset(const Vector3f& p, const Vector3f& localOffset);
    void RotateAround(const Vector3f& worldAxis, float radians);
    void SetPositionWithoutNotification(const Vector3f& p);
    void SetRotationWithoutNotification(const Quaternionf& q);
    void SetPositionAndRotationWithoutNotification(const Vector3f& p, const Quaternionf& q);
    int GetTransformType() const;

    // Hierarchy.
    Transform* GetParent() const { return m_Father; }
    Transform& GetRoot();
    int GetChildrenCount() const { return int(m_Children.size()); }
    Transform& GetChild(int i) const { return *m_Children[size_t(i)]; }
    const TransformList& GetChildren() const { return m_Children; }
    int Find(const Transform* child) const; // position in the children, -1 when absent
    bool ListsChild(const Transform* child) const;
    bool SetParent(Transform* newParent, SetParentOption option = kWorldPositionStays);
    void RemoveFromParent(RemoveParentFlags flags);
    int GetSiblingIndex() const;
    void SetSiblingIndexInternal(int index, bool notify);
    void MoveAfterSiblingInternal(Transform* sibling, bool notify);
    Transform* FindPreviousSibling() const;
    static bool IsChildOrSameTransform(const Transform& transform, const Transform& inRoot);
    static int GetTransformDepth(const Transform& transform);
    int CountNodesDeep() const;
    // The last slot of this transform's subtree, descending through last children.
    int32_t FindLastChildIndex() const;
    bool IsSceneRoot() const { return m_Father == nullptr && !IsPersistent(); }
    // The scene whose roots list this transform, else the one listing its root; null when none.
    ZeltaScene* GetScene() const;

    // Notifications.
    void SendTransformChanged(int flags);
    void SendTransformParentingMessages(int flags);
    void SendTransformChangedToModifiedTransforms();
    void BroadcastMessageAny(const MessageIdentifier& message, MessageData& data);
    bool GetHasChangedDeprecated() const;
    void SetHasChangedDeprecated(bool changed);
    void SetIsDispatchInterested(TransformChangeSystemHandle handle, bool interested);

    // Moves the children of `extra`, a second transform of the same game object found in broken
    // data, to this one: links only while they are unwoken, re-parented with their local values once
    // live. A child whose move would make a cycle stays.
    void MergeChildrenFrom(Transform& extra);
    // The membership in a scene's list of roots.
    const TransformSceneRootLink& GetSceneRootLink() const { return m_SceneRootLink; }

    // Serialized copies (set before waking, refreshed by ApplyRuntimeToSerializedData).
    Quaternionf m_LocalRotation = Quaternionf::identity;
    Vector3f m_LocalPosition = Vector3f::zero;
    Vector3f m_LocalScale = Vector3f::one;

private:
    // Only the scene-root list maintains the link; white-box tests build loaded links directly.
    friend void LinkTransformSceneRoot(Transform& transform, ZeltaScene* scene);
    friend void UnlinkTransformSceneRoot(Transform& transform);
    friend struct TransformTestAccess;

    using StoreList = dynamic_array<TransformHierarchy*>;
    void ApplySerializedToRuntimeData();
    void InitializeTransformHierarchyRecursive(TransformHierarchy& h, int32_t& nextSlot, int32_t parentSlot,
                                               StoreList& replacedStores);
    void MoveSubtreeSlots(Transform* oldParent, Transform* newParent);
    void MarkChildrenChangedUpwards();
    void QueueStore();
    bool WillHandleTransformChanged() const;
    int GetGameObjectActivationState() const;
    void SendToGameObject(const MessageIdentifier& message);

    // The tree as serialized: children in sibling order and the parent. Kept in step with the slots
    // by the parenting code once the transform is woken.
    TransformList m_Children{kMemTransform};
    Transform* m_Father = nullptr;
    TransformSceneRootLink m_SceneRootLink;
    TransformAccess m_TransformData;
};

namespace TransformInternal
{
// Points every transform of the run at its slot and recomputes the run's parent indices.
void UpdateTransformAccessors(TransformHierarchy& h, int32_t first);
// Detaches every transform that still points into the store, then frees it.
void DestroyStoreAndDetachTransforms(TransformHierarchy* h);
} // namespace TransformInternal
