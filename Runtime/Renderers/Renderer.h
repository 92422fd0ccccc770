#pragma once
// The base of every drawable component: materials, shadow, probe and lightmap settings, the sorting
// layer and order, static-batch information and an optional per-renderer property block. A renderer
// is in the renderer scene that cameras cull exactly while it is enabled, visible and active.
#include <cstdint>
#include <memory>
#include <vector>

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/TransformType.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"

class Material;
class Transform;
class GameObject;

// Small numbers naming the kind of renderer; the render loop draws the kinds it knows.
enum RendererType
{
    kRendererUnknown = 0,
    kRendererMesh = 1,
    kRendererSkinnedMesh = 2,
    kRendererParticle = 3,
    kRendererLine = 4,
    kRendererTrail = 5,
    kRendererTypeCount
};

enum ShadowCastingMode
{
    kShadowCastingOff = 0,
    kShadowCastingOn = 1,
    kShadowCastingTwoSided = 2,
    kShadowCastingShadowsOnly = 3,
};

enum LightmapType
{
    kLightmapStatic = 0,
    kLightmapDynamic = 1,
};

constexpr uint16_t kLightmapIndexNone = 65535;
constexpr uint16_t kLightmapIndexNoneAlt = 65534;

// The packed sorting value: the layer's value in the high 16 bits and the order in the low 16,
// both moved from signed to unsigned so that the value sorts as the pair does.
constexpr uint32_t PackSortingValue(int layerValue, int order)
{
    return (uint32_t(layerValue + 32768) << 16) + uint32_t(order + 32768);
}

struct StaticBatchInfo
{
    uint16_t firstSubMesh = 0;
    uint16_t subMeshCount = 0;

    static const char* GetTypeString() { return "StaticBatchInfo"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(firstSubMesh, "firstSubMesh");
        transfer.Transfer(subMeshCount, "subMeshCount");
    }
};

class Renderer : public Zelta::Component
{
    ZELTA_DECLARE_OBJECT(Renderer)
public:
    Renderer(RendererType type, MemLabelId label, ObjectCreationMode mode);
    ~Renderer() override;
    // Registers the message handlers every renderer type inherits.
    static void InitializeClass();

    RendererType GetRendererType() const { return m_RendererType; }

    // Scene membership.
    bool HasEnabled() const override { return true; }
    bool GetEnabled() const override { return m_Enabled; }
    void SetEnabled(bool enabled) override;
    void SetVisible(bool visible);
    bool GetVisible() const { return m_Visible; }
    bool ShouldBeInScene() const;
    bool IsInScene() const { return m_SceneHandle >= 0; }
    int GetSceneHandle() const { return m_SceneHandle; }
    void SetSceneHandleInternal(int handle) { m_SceneHandle = handle; }
    bool IsVisibleInScene() const { return m_IsVisibleInScene; }
    void UpdateRenderer();

    // Visibility notifications from the renderer scene.
    void RendererBecameVisible();
    void RendererBecameInvisible();

    // Materials.
    int GetMaterialCount() const { return int(m_Materials.size()); }
    PPtr<Material> GetMaterialPPtr(int index) const;
    // Null for an empty or missing slot.
    Material* GetMaterial(int index) const;
    void SetMaterialCount(int count);
    void SetMaterial(PPtr<Material> material, int index);
    void SetMaterialArray(const std::vector<PPtr<Material>>& materials);
    // The slot's material as this renderer's own copy (made on first use and destroyed with the
    // renderer); the slot array grows to hold the index. Null for an empty slot.
    Material* GetAndAssignInstantiatedMaterial(int index);

    // Sorting.
    void SetSortingLayerID(uint32_t id);
    uint32_t GetSortingLayerID() const { return m_SortingLayerID; }
    void SetSortingLayerName(const char* name);
    const char* GetSortingLayerName() const;
    void SetSortingOrder(int order);
    int GetSortingOrder() const { return m_SortingOrder; }
    int GetSortingLayerValue() const { return m_SortingLayer; }
    uint32_t GetSortingValue() const { return m_SortingValue; }
    // For renderers whose layer value comes from outside the tag manager (tests, tools).
    void SetSortingLayerValueInternal(int value);

    // Lightmaps.
    void SetLightmapIndexInt(int index, LightmapType type);
    int GetLightmapIndex(LightmapType type) const
    {
        return type == kLightmapStatic ? m_LightmapIndex : m_LightmapIndexDynamic;
    }
    bool IsLightmapped() const { return m_LightmapIndex < kLightmapIndexNoneAlt; }
    void SetLightmapST(const Vector4f& scaleOffset, LightmapType type);
    const Vector4f& GetLightmapST(LightmapType type) const
    {
        return type == kLightmapStatic ? m_LightmapTilingOffset : m_LightmapTilingOffsetDynamic;
    }

    // Static batching.
    void SetStaticBatchInfo(int firstSubMesh, int subMeshCount);
    void ResetStaticBatchInfo() { SetStaticBatchInfo(0, 0); }
    const StaticBatchInfo& GetStaticBatchInfo() const { return m_StaticBatchInfo; }
    bool IsPartOfStaticBatch() const { return m_StaticBatchInfo.subMeshCount != 0; }
    void SetStaticBatchRoot(PPtr<Transform> root) { m_StaticBatchRoot = root; }
    Transform* GetStaticBatchRoot() const;
    // The transform the renderer is drawn with; null for a static batch without a root (drawn
    // with the identity).
    Transform* GetTransform() const;

    // Shadows and probes.
    int GetShadowCastingMode() const { return m_CastShadows; }
    void SetShadowCastingMode(int mode) { m_CastShadows = uint8_t(mode & 3); }
    bool GetReceiveShadows() const { return m_ReceiveShadows != 0; }
    void SetMotionVectorGenerationMode(int mode) { m_MotionVectors = uint8_t(mode); }
    int GetMotionVectorGenerationMode() const { return m_MotionVectors; }
    int GetLightProbeUsage() const { return m_LightProbeUsage; }
    int GetReflectionProbeUsage() const { return m_ReflectionProbeUsage; }

    // Per-renderer properties: shared with render jobs, copied before a write when shared.
    MaterialPropertyBlock& GetCustomPropertiesRememberToUpdateHash();
    const MaterialPropertyBlock* GetCustomProperties() const { return m_CustomProperties.get(); }
    std::shared_ptr<const MaterialPropertyBlock> ShareCustomProperties() const { return m_CustomProperties; }
    void CopyCustomPropertiesFrom(const MaterialPropertyBlock& block);
    void ClearCustomProperties() { m_CustomProperties.reset(); }
    bool HasCustomProperties() const { return m_CustomProperties != nullptr; }

    // Transform info, refreshed before culling.
    void UpdateTransformInfo();
    const Matrix4x4f& GetWorldMatrix() const { return m_WorldMatrix; }
    TransformType GetTransformType() const { return m_TransformType; }
    const AABB& GetWorldAABB() const { return m_WorldAABB; }
    const AABB& GetLocalAABB() const { return m_LocalAABB; }
    // What its local bounds come from changes this number (a mesh edited in place); 0 when nothing
    // outside the renderer's own setters can change them.
    virtual uint32_t GetLocalBoundsVersion() const { return 0; }
    // Both put the renderer on the scene's dirty list for the next bounds update.
    void TransformChanged();
    void BoundsChanged();
    void LayerChanged();

    // Lifecycle.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Deactivate(DeactivateOperation operation) override;
    void WillDestroyComponent() override;
    void Reset() override;
    void CheckConsistency() override;
    void SmartReset();

    DECLARE_OBJECT_SERIALIZE()
public:
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

protected:
    // The renderer type's local bounds (mesh bounds and so on).
    virtual void UpdateLocalAABB() = 0;
    AABB m_LocalAABB;

private:
    void AddToScene();
    void RemoveFromScene();
    void RefreshSortingValue() { m_SortingValue = PackSortingValue(m_SortingLayer, m_SortingOrder); }
    void LookUpSortingLayerValue();
    void CheckStaticBatchConsistency();

    RendererType m_RendererType;
    // Serialized.
    bool m_Enabled = true;
    uint8_t m_CastShadows = kShadowCastingOn;
    uint8_t m_ReceiveShadows = 1;
    uint8_t m_MotionVectors = 1;
    uint8_t m_LightProbeUsage = 1;
    uint8_t m_ReflectionProbeUsage = 1;
    uint16_t m_LightmapIndex = kLightmapIndexNone;
    uint16_t m_LightmapIndexDynamic = kLightmapIndexNone;
    Vector4f m_LightmapTilingOffset{1, 1, 0, 0};
    Vector4f m_LightmapTilingOffsetDynamic{1, 1, 0, 0};
    std::vector<PPtr<Material>> m_Materials;
    StaticBatchInfo m_StaticBatchInfo;
    PPtr<Transform> m_StaticBatchRoot;
    PPtr<Transform> m_ProbeAnchor;
    PPtr<GameObject> m_LightProbeVolumeOverride;
    uint32_t m_SortingLayerID = 0;
    int16_t m_SortingOrder = 0;

    // Runtime.
    bool m_Visible = true;
    bool m_IsVisibleInScene = false;
    int m_SceneHandle = -1;
    int m_SortingLayer = 0;
    uint32_t m_SortingValue = PackSortingValue(0, 0);
    std::shared_ptr<MaterialPropertyBlock> m_CustomProperties;
    std::vector<int32_t> m_InstantiatedMaterials; // copies this renderer made and owns
    Matrix4x4f m_WorldMatrix;
    TransformType m_TransformType = kTransformTypeNoScale;
    AABB m_WorldAABB;
    bool m_TransformDirty = true;
};
