/*
 * Gives the renderer base its local box, from a whole mesh or a static batch's range of
 * sub-meshes, and a version number that reveals edits to the mesh. The mesh reference is not
 * serialized: the filter pushes it, or AwakeFromLoad pulls it.
 */
#include "Runtime/Renderers/MeshRenderer.h"

#include <algorithm>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/TypeRecords.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Renderers/MeshFilter.h"
#include "Runtime/Renderers/RendererTransfer.h"
#include "Runtime/Serialize/ObjectSerializeRedirect.h"

ZELTA_DEFINE_OBJECT(MeshRenderer, MeshRenderer)

void MeshRenderer::SetSharedMesh(PPtr<Mesh> mesh)
{
    m_Mesh = mesh;
    // The box is not recomputed here; a renderer in the scene is queued for the next bounds
    // update.
    BoundsChanged();
}

Mesh* MeshRenderer::GetMesh() const
{
    return dynamic_pptr_cast<Mesh>(m_Mesh);
}

uint32_t MeshRenderer::GetLocalBoundsVersion() const
{
    const Mesh* mesh = GetMesh();
    return mesh != nullptr ? mesh->GetBoundsVersion() : 0;
}

void MeshRenderer::AwakeFromLoad(AwakeFromLoadMode mode)
{
    // The filter may have been awoken first and missed this renderer.
    if (GameObject* owner = GetGameObjectPtr())
        if (auto* filter = static_cast<MeshFilter*>(owner->QueryComponentByType(TypeOf<MeshFilter>())))
            m_Mesh = filter->GetSharedMesh();
    // Runs after the mesh is taken, because the base may add the renderer to the scene, which
    // computes its bounds at once.
    Renderer::AwakeFromLoad(mode);
}

void MeshRenderer::UpdateLocalAABB()
{
    const Mesh* mesh = GetMesh();
    if (mesh == nullptr)
    {
        m_LocalAABB = AABB();
        return;
    }
    const StaticBatchInfo& batch = GetStaticBatchInfo();
    if (batch.subMeshCount == 0)
    {
        m_LocalAABB = mesh->GetBounds();
        return;
    }
    // The static batch's sub-meshes, clipped to what the combined mesh has.
    const int first = batch.firstSubMesh;
    // With first 2, a count of 3 and a mesh of 4 sub-meshes, end is 4 and sub-meshes 2 and 3 are
    // joined.
    const int end = std::min(first + int(batch.subMeshCount), mesh->GetSubMeshCount());
    if (first >= end)
    {
        m_LocalAABB = AABB();
        return;
    }
    m_LocalAABB = mesh->GetSubMesh(first).localAABB;
    for (int i = first + 1; i < end; ++i)
        m_LocalAABB.Encapsulate(mesh->GetSubMesh(i).localAABB);
}

template <class TransferFunction>
void MeshRenderer::Transfer(TransferFunction& transfer)
{
    Renderer::Transfer(transfer);
    transfer.Transfer(m_AdditionalVertexStreams, "m_AdditionalVertexStreams");
}

IMPLEMENT_OBJECT_SERIALIZE(MeshRenderer)
