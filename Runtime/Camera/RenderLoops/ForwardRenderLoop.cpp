/*
 * Turns a camera's visible nodes into draw passes and draws them in two queues. Building makes one
 * object per renderer and material slot, then one or more passes that point to it by index, and
 * sorts the passes of each queue. Drawing walks a sorted list and binds a material pass only when
 * it differs from the one already bound. The node indices come from culling, so the scene's node
 * order must not change between culling and the build.
 */
#include "Runtime/Camera/RenderLoops/ForwardRenderLoop.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Renderers/RendererScene.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
// The renderer types this loop draws.
bool IsDrawnByForwardLoop(const Renderer& renderer)
{
    // Admitting another type here is not enough: DrawRenderObject also returns without drawing for
    // anything but a mesh renderer.
    return renderer.GetRendererType() == kRendererMesh;
}
} // namespace

// Refills the lists from scratch, so the same lists can be passed in again for another camera.
void BuildForwardRenderLists(const Camera& camera, const CullResults& results, ForwardRenderLists& lists)
{
    lists.objects.clear();
    lists.opaque.clear();
    lists.transparent.clear();
    const Matrix4x4f worldToCamera = camera.GetWorldToCameraMatrix();
    const Vector3f cameraPosition = camera.GetPosition();
    const bool orthographic = camera.GetOrthographic();
    const RendererScene& scene = GetRendererScene();
    const RendererSceneNode* nodes = scene.GetNodes();
    const AABB* bounds = scene.GetWorldBounds();
    // Many renderers share few materials: each material's shader lookups are done once per build
    // (a small direct-mapped cache by instance identifier).
    struct MaterialInfo
    {
        Material* material = nullptr;
        Shader* shader = nullptr;
        int32_t shaderID = 0;
        int queue = 0;
        int passCount = 1;
    };
    // Lives on the stack for one build, so a material changed between frames is looked up again.
    // Two materials sharing a slot evict each other, which costs a repeated lookup but never gives
    // a wrong result.
    MaterialInfo cache[32];
    for (int nodeIndex : results.visibleNodes)
    {
        Renderer* renderer = nodes[nodeIndex].renderer;
        if (renderer == nullptr || !IsDrawnByForwardLoop(*renderer) ||
            renderer->GetShadowCastingMode() == kShadowCastingShadowsOnly)
            continue;
        // The centre of the world bounds stands for the whole renderer, so all its material slots
        // get the same distance. In perspective, a centre 3 units away gives -9 and one 10 units
        // away gives -100.
        const Vector3f& centre = bounds[nodeIndex].m_Center;
        // Greater is nearer in both projections. GL view space has z negative in front, so the
        // orthographic key is the view-space z itself, not the (positive) distance.
        const float distance =
            orthographic ? worldToCamera.MultiplyPoint3(centre).z : -SqrMagnitude(centre - cameraPosition);
        // A mesh renderer without a mesh still gets its objects and passes; DrawRenderObject skips
        // them later.
        Mesh* mesh = renderer->GetRendererType() == kRendererMesh
                         ? static_cast<MeshRenderer*>(renderer)->GetMesh()
                         : nullptr;
        for (int m = 0; m < renderer->GetMaterialCount(); ++m)
        {
            Material* material = renderer->GetMaterial(m);
            if (material == nullptr)
                continue;
            // The unsigned cast keeps the slot within 0 to 31 for negative identifiers too: -2
            // lands in slot 30.
            MaterialInfo& cached = cache[uint32_t(material->GetInstanceID()) % 32u];
            // Comparing the pointer, not the slot, catches both an unused entry and one holding
            // another material.
            if (material != cached.material)
            {
                cached.material = material;
                cached.shader = material->GetShader();
                cached.shaderID = cached.shader != nullptr ? cached.shader->GetInstanceID() : 0;
                cached.queue = material->GetActualRenderQueue();
                // A material reporting no passes counts as having one, so it still enters a queue.
                cached.passCount = material->GetPassCount() > 0 ? material->GetPassCount() : 1;
            }
            RenderObjectData object;
            object.material = material;
            object.shader = cached.shader;
            object.renderer = renderer;
            object.mesh = mesh;
            object.shaderID = cached.shaderID;
            object.materialID = material->GetInstanceID();
            object.nodeIndex = nodeIndex;
            object.queue = cached.queue;
            object.materialIndex = m;
            object.distance = distance;
            object.sortingValue = renderer->GetSortingValue();
            object.nodeGroup = uint32_t(renderer->GetLightmapIndex(kLightmapStatic));
            if (renderer->IsPartOfStaticBatch())
            {
                object.staticBatched = true;
                const Transform* root = renderer->GetStaticBatchRoot();
                object.staticBatchRoot = root != nullptr ? root->GetInstanceID() : 0;
                // The same sum as in DrawRenderObject: a range starting at sub-mesh 4 puts slot 1
                // at sub-mesh 5.
                object.staticBatchSubMesh = uint16_t(renderer->GetStaticBatchInfo().firstSubMesh + m);
            }
            object.gatherOrder = uint32_t(lists.objects.size());
            // Taken before the push, so it is the index the object is about to get. Passes keep
            // this index rather than a pointer, as the array may move while it grows.
            const uint32_t objectIndex = uint32_t(lists.objects.size());
            lists.objects.push_back(object);

            const int passCount = cached.passCount;
            // The last opaque queue value itself still counts as opaque.
            RenderPassList& target =
                object.queue <= kLastOpaqueRenderQueue ? lists.opaque : lists.transparent;
            // The index shares passKey with the flag bits, so passes beyond what the mask can hold
            // are left out instead of spilling into the flags.
            for (int p = 0; p < passCount && p <= int(kPassKeyIndexMask); ++p)
            {
                ForwardRenderPassData pass;
                pass.objectIndex = objectIndex;
                pass.passKey = uint32_t(p);
                if (p == 0)
                    pass.passKey |= kPassKeyFirstPass;
                if (passCount > 1)
                    pass.passKey |= kPassKeyMultiPass;
                if (renderer->IsLightmapped())
                    pass.passKey |= kPassKeyLightmapped;
                target.push_back(pass);
            }
        }
    }
    SortOpaquePasses(lists.objects, lists.opaque);
    SortTransparentPasses(lists.objects, lists.transparent);
}

void DrawRenderPasses(GfxDevice& device, const RenderObjectList& objects, const RenderPassList& passes)
{
    // Null and -1 match no queued pass, so the first one binds its material. After that,
    // neighbours with the same material and pass index share one bind.
    const Material* lastMaterial = nullptr;
    int lastPass = -1;
    for (const ForwardRenderPassData& pass : passes)
    {
        const RenderObjectData& object = objects[pass.objectIndex];
        const int passIndex = int(pass.passKey & kPassKeyIndexMask);
        // A property block belongs to one renderer: its pass is always applied anew.
        const MaterialPropertyBlock* block = object.renderer->GetCustomProperties();
        if (object.material != lastMaterial || passIndex != lastPass || block != nullptr)
        {
            // The pass binds its own render state (blend, depth, cull, stencil, offset).
            if (!object.material->SetPassFast(device, ShaderKeywordSet(), block, passIndex))
            {
                // Nothing can be assumed about the bound state after a failed bind, so the next
                // pass must bind again; this object's draw is skipped.
                lastMaterial = nullptr;
                continue;
            }
            // Forgetting the material after a property block makes the next object bind again, so
            // it does not inherit this renderer's values.
            lastMaterial = block != nullptr ? nullptr : object.material;
            lastPass = passIndex;
        }
        DrawRenderObject(device, object);
    }
}

void DoForwardShaderRenderLoop(Camera& camera, CullResults& results, GfxDevice& device)
{
    ForwardRenderLists lists;
    BuildForwardRenderLists(camera, results, lists);
    // The clear and the sky come before the opaque queue: the opaque objects draw over both, and
    // the sky, at the far plane, fills what nothing else covers.
    camera.Clear();
    // The same condition under which Clear leaves the colour untouched, so the sky has to fill it.
    if (camera.GetClearFlags() == kCameraClearSkybox && camera.GetSkyboxMaterial() != nullptr)
        camera.RenderSkybox();
    // Sets the viewport, matrices and camera values again, so the queues do not depend on what the
    // sky left in the device.
    camera.SetupRender(device);
    DrawRenderPasses(device, lists.objects, lists.opaque);
    // Transparent passes come last so that they blend over the finished opaque image.
    DrawRenderPasses(device, lists.objects, lists.transparent);
}
