#pragma once
// The transform of a game object: its local position, rotation and scale relative to its parent,
// and its place in a tree. While the game runs the values live in the tree's TransformHierarchy slot;
// the members below are the serialized copies, true only before waking and when written.
#include <cstdint>
#include <vector>

#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/Core/ZeltaStr.h"
#include "Runtime/Graphics/TransformAccess.h"
#include "Runtime/Graphics/TransformChangeDispatch.h"
#include "Runtime/Graphics/TransformMath.h"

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

class Transform
{
public:
    using TransformList = std::vector<Transform*, stl_allocator<Transform*, kMemTransformId>>;

    Transform();
    ~Transform();
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    static void InitializeClass();
    static void CleanupClass();
    static TransformChangeSystemHandle GetHasChangedSystem();

    // Lifecycle.
    void Reset();
    void CheckConsistency();
    // Enters the hierarchy; with mode 0 (values re-applied to a live object) the serialized copies
    // are pushed into the slot and announced.
    void AwakeFromLoad(int mode);
    void MainThreadCleanup();
    void ApplyRuntimeToSerializedData();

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

    // Local values.
    math::float4 GetLocalPosition() const;
    math::float4 GetLocalRotation() const;
    math::float4 GetLocalScale() const;
    math::float4 GetLocalEulerAngles(int order) const;
    void SetLocalPosition(math::float4 p);
    void SetLocalRotation(math::float4 q);
    void SetLocalScale(math::float4 s);
    void SetLocalTRS(math::float4 t, math::float4 q, math::float4 s);
    void SetLocalEulerAngles(math::float4 degrees, int order);
    void RotateAroundLocal(math::float4 axis, float radians);
    void SetLocalPositionWithoutNotification(math::float4 p);
    void SetLocalRotationWithoutNotification(math::float4 q);
    void SetLocalScaleWithoutNotification(math::float4 s);

    // World values.
    math::float4 GetPosition() const;
    math::float4 GetRotation() const;
    void GetPositionAndRotation(math::float4& position, math::float4& rotation) const;
    math::float4 GetWorldScaleLossy() const;
    math::affineX GetWorldScale() const;
    void GetLocalToWorldMatrix(float* out16) const;
    void GetWorldToLocalMatrix(float* out16) const;
    void GetLocalToWorldMatrixNoScale(float* out16) const;
    void GetWorldToLocalMatrixNoScale(float* out16) const;
    math::float4 TransformPoint(math::float4 p) const;
    math::float4 InverseTransformPoint(math::float4 p) const;
    math::float4 TransformDirection(math::float4 d) const;
    math::float4 InverseTransformDirection(math::float4 d) const;
    math::float4 TransformVector(math::float4 v) const;
    math::float4 InverseTransformVector(math::float4 v) const;
    math::float4 TransformPointWithLocalOffset(math::float4 p, math::float4 localOffset) const;
    void SetPosition(math::float4 p);
    void SetRotation(math::float4 q);
    void SetPositionAndRotation(math::float4 p, math::float4 q);
    void SetPositionWithLocalOffset(math::float4 p, math::float4 localOffset);
    void RotateAround(math::float4 worldAxis, float radians);
    void SetPositionWithoutNotification(math::float4 p);
    void SetRotationWithoutNotification(math::float4 q);
    void SetPositionAndRotationWithoutNotification(math::float4 p, math::float4 q);
    int GetTransformType() const;

    // Hierarchy.
    Transform* GetParent() const { return m_Father; }
    Transform& GetRoot();
    int GetChildrenCount() const { return int(m_Children.size()); }
    Transform& GetChild(int i) const { return *m_Children[size_t(i)]; }
    const TransformList& GetChildren() const { return m_Children; }
    int Find(const Transform* child) const; // position in the children, -1 when absent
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

    // Notifications.
    void SendTransformChanged(int flags);
    void SendTransformParentingMessages(int flags);
    void SendTransformChangedToModifiedTransforms();
    void BroadcastMessageAny(int message, int data);
    bool GetHasChangedDeprecated() const;
    void SetHasChangedDeprecated(bool changed);
    void SetIsDispatchInterested(TransformChangeSystemHandle handle, bool interested);
    int CalculateSupportedMessages() const;
    void SupportedMessagesDidChange(int mask);

    // Serialized copies (set before waking, refreshed by ApplyRuntimeToSerializedData).
    math::float4 m_LocalRotation;
    math::float4 m_LocalPosition;
    math::float4 m_LocalScale;
    TransformList m_Children;
    Transform* m_Father = nullptr;

private:
    friend struct TransformTestAccess;
    void ApplySerializedToRuntimeData();
    using StoreList = std::vector<TransformHierarchy*, stl_allocator<TransformHierarchy*, kMemTransformId>>;
    void InitializeTransformHierarchyRecursive(TransformHierarchy& h, int32_t& nextSlot, int32_t parentSlot,
                                               StoreList& replacedStores);
    void MoveSubtreeSlots(Transform* oldParent, Transform* newParent);
    void MarkChildrenChangedUpwards();
    void QueueStore();

    TransformAccess m_TransformData;
};

namespace TransformInternal
{
// Points every transform of the run at its slot and recomputes the run's parent indices.
void UpdateTransformAccessors(TransformHierarchy& h, int32_t first);
// Detaches every transform that still points into the store, then frees it.
void DestroyStoreAndDetachTransforms(TransformHierarchy* h);
} // namespace TransformInternal
