// Frustum, layer-mask and layer-distance culling of the renderer scene. There is no occlusion data
// on this platform, so the frustum is the whole test.
#include "Runtime/Camera/Culling/CullingParameters.h"

#include "Runtime/Renderers/RendererScene.h"

void SetupLayerCulling(SceneCullingParameters& parameters, float farDistance)
{
    for (int layer = 0; layer < kCullingLayerCount; ++layer)
    {
        const float distance = parameters.layerCullDistances[layer];
        Plane& plane = parameters.layerFarPlanes[layer];
        if (parameters.layerCullMode == kLayerCullSpherical || distance <= 0.0f || distance >= farDistance)
        {
            plane = parameters.planes[kPlaneFar];
            continue;
        }
        // Facing back along the view direction, `distance` in front of the camera.
        plane.normal = parameters.forward * -1.0f;
        plane.distance = Dot(parameters.forward, parameters.position) + distance;
    }
}

namespace
{
int LayerOf(uint32_t layerMask)
{
    // layerMask has exactly one bit (set by the scene from a layer below 32).
    return __builtin_ctz(layerMask);
}
} // namespace

void CullScene(const SceneCullingParameters& parameters, const RendererScene& scene,
               dynamic_array<int>& visible)
{
    CullSceneNodes(parameters, scene.GetNodes(), scene.GetWorldBounds(), scene.GetNodeCount(), visible);
}

void CullSceneNodes(const SceneCullingParameters& parameters, const RendererSceneNode* nodes,
                    const AABB* bounds, size_t count, dynamic_array<int>& visible)
{
    visible.clear();
    const bool spherical = parameters.layerCullMode == kLayerCullSpherical;
    Plane planes[kPlaneCount];
    for (int i = 0; i < kPlaneCount; ++i)
        planes[i] = parameters.planes[i];
    for (size_t i = 0; i < count; ++i)
    {
        const RendererSceneNode& node = nodes[i];
        if (node.renderer == nullptr || (node.layerMask & parameters.cullingMask) == 0)
            continue;
        const int layer = LayerOf(node.layerMask);
        planes[kPlaneFar] = parameters.layerFarPlanes[layer];
        if (!IntersectAABBPlanes(bounds[i], planes, kPlaneCount))
            continue;
        if (spherical)
        {
            const float distance = parameters.layerCullDistances[layer];
            if (distance > 0.0f &&
                SqrMagnitude(bounds[i].m_Center - parameters.position) > distance * distance)
                continue;
        }
        visible.push_back(int(i));
    }
}
