// The mesh renderer's draw of one instance: its world matrix and the sub-mesh of the material slot.
#include "Runtime/Camera/RenderLoops/RenderObjects.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Renderers/MeshRenderer.h"

void DrawRenderObject(GfxDevice& device, const RenderObjectData& object)
{
    if (object.renderer->GetRendererType() != kRendererMesh)
        return;
    const MeshRenderer& renderer = static_cast<const MeshRenderer&>(*object.renderer);
    Mesh* mesh = object.mesh;
    if (mesh == nullptr)
        return;
    // A statically batched renderer's slots map to its range of the combined mesh.
    const int subMesh = renderer.IsPartOfStaticBatch()
                            ? renderer.GetStaticBatchInfo().firstSubMesh + object.materialIndex
                            : object.materialIndex;
    if (subMesh >= mesh->GetSubMeshCount())
        return;
    MeshBuffers buffers;
    if (!mesh->GetMeshBuffers(buffers) && !(mesh->UploadMeshData(false) && mesh->GetMeshBuffers(buffers)))
        return;
    ChannelAssigns channels;
    for (int c = 0; c < kShaderChannelCount; ++c)
        if (mesh->HasChannel(ShaderChannel(c)))
            channels.Assign(ShaderChannel(c));
    device.SetWorldMatrixAndType(renderer.GetWorldMatrix(), renderer.GetTransformType());
    const DrawBuffersRange range = mesh->GetSubMeshDrawBuffersRange(subMesh);
    device.DrawBuffers(buffers.indexBuffer, buffers.streams, buffers.streamCount, &range, 1,
                       buffers.declaration, channels);
}
