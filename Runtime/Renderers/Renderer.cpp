/*
 * Keeps a renderer's scene entry, bounds, materials and sorting value in step with its component
 * state. Enabling, hiding, waking and deactivating lead to AddToScene or RemoveFromScene, which
 * share m_SceneHandle as the mark of membership, -1 meaning out. Changes to bounds queue the scene
 * node, and the scene later calls UpdateTransformInfo, which takes the local box from the derived
 * class and places it in the world. Materials and property sheets are copied on demand.
 */
#include "Runtime/Renderers/Renderer.h"

#include <algorithm>
#include <string>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/BaseClasses/TypeRecords.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Renderers/RendererScene.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Utilities/StringFormat.h"

ZELTA_DEFINE_OBJECT(Renderer, Renderer)

namespace
{
// The cast relies on the registration in InitializeClass, which names Renderer as the receiving
// type.
void OnLayersChanged(Object* receiver, int, MessageData&)
{
    static_cast<Renderer*>(receiver)->LayerChanged();
}
} // namespace

void Renderer::InitializeClass()
{
    MessageHandler::Get().RegisterMessageCallback(TypeOf<Renderer>(), kOnLayersChanged, OnLayersChanged,
                                                  nullptr);
    // Transform stores take their change masks when they are made: registering before the first
    // one exists makes every store report to the renderer scene.
    GetRendererScene().RegisterTransformSystem();
}

Material* Renderer::GetMaterial(int index) const
{
    return dynamic_pptr_cast<Material>(GetMaterialPPtr(index));
}

Renderer::Renderer(RendererType type, MemLabelId label, ObjectCreationMode mode)
    : Zelta::Component(label, mode), m_RendererType(type)
{
    m_Materials.resize(1);
}

Renderer::~Renderer()
{
    // Normally left already (deactivation); a renderer freed without it must not stay listed. No
    // script message from a destructor: its game object may already be gone.
    m_IsVisibleInScene = false;
    RemoveFromScene();
}

bool Renderer::ShouldBeInScene() const
{
    return m_Enabled && m_Visible && GetGameObjectPtr() != nullptr && IsActive();
}

// Can be called repeatedly: adding a listed renderer or removing an unlisted one returns at once.
void Renderer::UpdateRenderer()
{
    if (ShouldBeInScene())
        AddToScene();
    else
        RemoveFromScene();
}

void Renderer::AddToScene()
{
    // A second add would make another node for the same renderer and lose the first handle.
    if (m_SceneHandle >= 0)
        return;
    RendererScene& scene = GetRendererScene();
    m_SceneHandle = scene.AddRenderer(*this);
    m_TransformDirty = true;
    // The new node starts with a default box, so the world box is computed now and handed over
    // below instead of waiting for the next bounds update.
    UpdateTransformInfo();
    scene.SetWorldBounds(m_SceneHandle, m_WorldAABB);
    scene.SetLayer(m_SceneHandle, GetGameObject().GetLayer());
    scene.SetTransformInterest(*this, true);
}

void Renderer::RemoveFromScene()
{
    if (m_SceneHandle < 0)
        return;
    RendererScene& scene = GetRendererScene();
    // The transform is normally found through the game object, which may already be gone when the
    // destructor calls this.
    if (GetGameObjectPtr() != nullptr)
        scene.SetTransformInterest(*this, false);
    scene.RemoveRenderer(m_SceneHandle);
    // Cleared before the invisible message goes out, so a script that toggles the renderer from
    // its handler finds it already out of the scene.
    m_SceneHandle = -1;
    if (m_IsVisibleInScene)
        RendererBecameInvisible();
}

void Renderer::SetEnabled(bool enabled)
{
    if (m_Enabled == enabled)
        return;
    m_Enabled = enabled;
    UpdateRenderer();
}

void Renderer::SetVisible(bool visible)
{
    m_Visible = visible;
    UpdateRenderer();
}

void Renderer::RendererBecameVisible()
{
    // Set before the message: if a handler disables the renderer, RemoveFromScene sees the flag
    // and sends the matching invisible message.
    m_IsVisibleInScene = true;
    if (GameObject* owner = GetGameObjectPtr())
    {
        MessageData data;
        owner->SendMessageAny(kOnBecameVisible, data);
    }
}

void Renderer::RendererBecameInvisible()
{
    m_IsVisibleInScene = false;
    if (GameObject* owner = GetGameObjectPtr())
    {
        MessageData data;
        owner->SendMessageAny(kOnBecameInvisible, data);
    }
}

PPtr<Material> Renderer::GetMaterialPPtr(int index) const
{
    // An index out of range gives an empty reference, which GetMaterial resolves to null.
    return index >= 0 && index < GetMaterialCount() ? m_Materials[size_t(index)] : PPtr<Material>();
}

void Renderer::SetMaterialCount(int count)
{
    if (count < 0)
        count = 0;
    m_Materials.resize(size_t(count));
    // Fewer slots may leave the static batch claiming more sub-meshes than there are materials, so
    // its count is cut to fit.
    CheckStaticBatchConsistency();
}

void Renderer::SetMaterial(PPtr<Material> material, int index)
{
    // Unlike GetAndAssignInstantiatedMaterial, this does not grow the array; an index beyond the
    // count is ignored.
    if (index < 0 || index >= GetMaterialCount())
        return;
    m_Materials[size_t(index)] = material;
}

void Renderer::SetMaterialArray(const std::vector<PPtr<Material>>& materials)
{
    m_Materials = materials;
    CheckStaticBatchConsistency();
}

Material* Renderer::GetAndAssignInstantiatedMaterial(int index)
{
    if (index < 0)
        return nullptr;
    Material* shared = GetMaterial(index); // none beyond the count
    Material* instance = shared;
    // A material already in the list of owned copies is returned as it is, even if it was made for
    // another slot. Anything else is treated as shared and copied, so edits do not reach its other
    // users.
    if (shared != nullptr && std::find(m_InstantiatedMaterials.begin(), m_InstantiatedMaterials.end(),
                                       shared->GetInstanceID()) == m_InstantiatedMaterials.end())
    {
        instance = Material::CreateMaterial(shared->GetShader());
        instance->CopyPropertiesFromMaterial(*shared);
        instance->SetName((std::string(shared->GetName()) + " (Instance)").c_str());
        m_InstantiatedMaterials.push_back(instance->GetInstanceID());
    }
    // The array grows even when there is nothing to copy: index 3 on a renderer with one slot
    // leaves four slots and returns null.
    if (index >= GetMaterialCount())
        SetMaterialCount(index + 1);
    if (instance != shared)
        m_Materials[size_t(index)] = PPtr<Material>(instance);
    return instance;
}

void Renderer::SetSortingLayerID(uint32_t id)
{
    // Id 0, the default layer, is accepted without a lookup. A rejected id leaves the layer and
    // sorting value as they were.
    if (id != 0 && !GetTagManager().IsSortingLayerUniqueIDValid(id))
    {
        ErrorStringObjectID(
            "Invalid layer id. Please use the unique id of the layer (which is not the same as "
            "its index in the list).",
            GetInstanceID());
        return;
    }
    m_SortingLayerID = id;
    LookUpSortingLayerValue();
}

void Renderer::SetSortingLayerName(const char* name)
{
    SetSortingLayerID(GetTagManager().GetSortingLayerUniqueIDFromName(name));
}

const char* Renderer::GetSortingLayerName() const
{
    return GetTagManager().GetSortingLayerNameFromUniqueID(m_SortingLayerID).c_str();
}

void Renderer::SetSortingOrder(int order)
{
    // Stored in 16 bits on disk: a wider order would wrap into another one.
    if (order < -32768)
        order = -32768;
    if (order > 32767)
        order = 32767;
    // After the clamp the cast keeps the value: 40000 is stored as 32767, where the cast alone
    // would give -25536.
    m_SortingOrder = int16_t(order);
    RefreshSortingValue();
}

void Renderer::SetSortingLayerValueInternal(int value)
{
    // Holds until the next lookup: SetSortingLayerID, or an AwakeFromLoad that looks the layer up,
    // overwrites it.
    m_SortingLayer = value;
    RefreshSortingValue();
}

void Renderer::LookUpSortingLayerValue()
{
    // The default layer (id 0) has value 0 without asking the tag manager.
    m_SortingLayer =
        m_SortingLayerID == 0 ? 0 : GetTagManager().GetSortingLayerValueFromUniqueID(m_SortingLayerID);
    // The packed value must follow its inputs. Layer value 1 with order 5 gives 0x80018005, and
    // layer value 0 with order -1 gives 0x80007FFF, which sorts before it.
    RefreshSortingValue();
}

void Renderer::SetLightmapIndexInt(int index, LightmapType type)
{
    uint16_t& slot = type == kLightmapStatic ? m_LightmapIndex : m_LightmapIndexDynamic;
    // The accepted range is -1 to 65535. Both ends are stored as kLightmapIndexNone, and a value
    // outside the range is logged and clears the slot too.
    if (index >= 65536 || index < -1)
    {
        ErrorStringObjectID(Format("Lightmap index must be less than %d", 65535), GetInstanceID());
        slot = kLightmapIndexNone;
        return;
    }
    slot = index == -1 ? kLightmapIndexNone : uint16_t(index);
}

void Renderer::SetLightmapST(const Vector4f& scaleOffset, LightmapType type)
{
    Vector4f& slot = type == kLightmapStatic ? m_LightmapTilingOffset : m_LightmapTilingOffsetDynamic;
    if (slot == scaleOffset)
        return;
    slot = scaleOffset;
    m_TransformDirty = true;
}

void Renderer::SetStaticBatchInfo(int firstSubMesh, int subMeshCount)
{
    m_StaticBatchInfo.firstSubMesh = uint16_t(firstSubMesh < 0 ? 0 : firstSubMesh);
    m_StaticBatchInfo.subMeshCount = uint16_t(subMeshCount < 0 ? 0 : subMeshCount);
    // The count is limited to the material count: 5 sub-meshes asked for with 2 materials leaves
    // 2. The bounds follow, since a derived class may build its box from this range.
    CheckStaticBatchConsistency();
    BoundsChanged();
}

void Renderer::CheckStaticBatchConsistency()
{
    // The count is lowered but not raised again when materials are added. With no materials it
    // becomes 0, which takes the renderer out of its batch.
    if (m_StaticBatchInfo.subMeshCount > m_Materials.size())
        m_StaticBatchInfo.subMeshCount = uint16_t(m_Materials.size());
}

Transform* Renderer::GetStaticBatchRoot() const
{
    return dynamic_pptr_cast<Transform>(m_StaticBatchRoot);
}

Transform* Renderer::GetTransform() const
{
    if (!IsPartOfStaticBatch())
    {
        GameObject* owner = GetGameObjectPtr();
        return owner != nullptr ? static_cast<Transform*>(owner->QueryComponentTransform()) : nullptr;
    }
    return GetStaticBatchRoot();
}

MaterialPropertyBlock& Renderer::GetCustomPropertiesRememberToUpdateHash()
{
    // A render job may still hold the current sheet: writes go to a copy of it.
    if (!m_CustomProperties)
        m_CustomProperties = std::make_shared<MaterialPropertyBlock>();
    else if (m_CustomProperties.use_count() > 1)
        m_CustomProperties = std::make_shared<MaterialPropertyBlock>(*m_CustomProperties);
    // Fetch the reference anew for each round of writes: once ShareCustomProperties has handed the
    // sheet out, writing through an old reference would change what the holder sees.
    return *m_CustomProperties;
}

void Renderer::CopyCustomPropertiesFrom(const MaterialPropertyBlock& block)
{
    // The old sheet is replaced, not overwritten, so a job that still holds it keeps its values.
    m_CustomProperties = std::make_shared<MaterialPropertyBlock>(block);
}

void Renderer::UpdateTransformInfo()
{
    // The local box comes first because the world box is derived from it below.
    UpdateLocalAABB();
    Transform* transform = GetTransform();
    if (transform != nullptr)
    {
        m_WorldMatrix = transform->GetLocalToWorldMatrix();
        m_TransformType = ComputeTransformType(m_WorldMatrix, 1e-5f);
    }
    else
    {
        m_WorldMatrix.SetIdentity();
        m_TransformType = kTransformTypeNoScale;
    }
    TransformAABB(m_LocalAABB, m_WorldMatrix, m_WorldAABB);
    m_TransformDirty = false;
}

void Renderer::BoundsChanged()
{
    // Outside the scene there is no node to queue, and AddToScene recomputes the bounds on entry.
    m_TransformDirty = true;
    if (m_SceneHandle >= 0)
        GetRendererScene().MarkDirty(m_SceneHandle);
}

void Renderer::TransformChanged()
{
    BoundsChanged();
}

void Renderer::LayerChanged()
{
    if (m_SceneHandle >= 0 && GetGameObjectPtr() != nullptr)
        GetRendererScene().SetLayer(m_SceneHandle, GetGameObject().GetLayer());
}

void Renderer::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Zelta::Component::AwakeFromLoad(mode);
    // The layer value is not serialized, only its id is, so it is looked up after loading,
    // creation or activation. Other modes keep the value already held.
    if ((mode & (kAwakeLoadedFromFile | kAwakeCreatedOrInstantiated | kAwakeActivated)) != 0)
        LookUpSortingLayerValue();
    CheckStaticBatchConsistency();
    RefreshSortingValue();
    UpdateRenderer();
    // UpdateRenderer leaves a renderer that is already listed untouched, so its layer is passed on
    // separately.
    LayerChanged();
}

void Renderer::Deactivate(DeactivateOperation operation)
{
    Zelta::Component::Deactivate(operation);
    RemoveFromScene();
}

void Renderer::WillDestroyComponent()
{
    Zelta::Component::WillDestroyComponent();
    RemoveFromScene();
    std::vector<int32_t> instances;
    // The list is emptied before anything is destroyed, so code run by the destruction finds no
    // ids of dying materials. Copies already destroyed elsewhere fail the lookup and are skipped.
    instances.swap(m_InstantiatedMaterials);
    for (int32_t id : instances)
        if (Object* material = Object::IDToPointer(id))
            DestroySingleObject(material);
}

void Renderer::Reset()
{
    Zelta::Component::Reset();
    SmartReset();
}

void Renderer::SmartReset()
{
    // Returns to the single empty slot the constructor makes. Owned copies stay in their list and
    // are destroyed with the component.
    m_Materials.assign(1, PPtr<Material>());
}

void Renderer::CheckConsistency()
{
    Zelta::Component::CheckConsistency();
    CheckStaticBatchConsistency();
}
