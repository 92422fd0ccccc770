#pragma once
// What one camera's culling tests renderers against, and what it produces.
#include <cstdint>

#include "Runtime/Camera/Culling/Frustum.h"
#include "Runtime/Containers/dynamic_array.h"

constexpr int kCullingLayerCount = 32;

enum LayerCullMode
{
    kLayerCullPlanar = 1,
    kLayerCullSpherical = 2,
};

struct SceneCullingParameters
{
    Plane planes[kPlaneCount];
    // Per layer the far plane of the test (planar mode: a layer distance of 0 keeps the camera's far
    // plane).
    Plane layerFarPlanes[kCullingLayerCount];
    Matrix4x4f cullingMatrix;
    Vector3f position;
    Vector3f forward;
    uint32_t cullingMask = 0xFFFFFFFFu;
    float layerCullDistances[kCullingLayerCount] = {};
    LayerCullMode layerCullMode = kLayerCullPlanar;
    bool useOcclusionCulling = false; // never set: there is no occlusion data on this platform
};

struct CullResults
{
    SceneCullingParameters parameters;
    // Indices of the visible nodes of the renderer scene.
    dynamic_array<int> visibleNodes{kMemCulling};
    int replacementTagID = -1;
    bool isValid = false;
};

class RendererScene;
struct RendererSceneNode;

// The visible nodes of the scene for the parameters, in node order.
void CullScene(const SceneCullingParameters& parameters, const RendererScene& scene,
               dynamic_array<int>& visible);
// The same over bare node and bounds arrays (what CullScene reads of the scene).
void CullSceneNodes(const SceneCullingParameters& parameters, const RendererSceneNode* nodes,
                    const AABB* bounds, size_t count, dynamic_array<int>& visible);
// Builds the per-layer far planes from the six planes, the camera's far distance and the layer
// distances (a layer number used as a shift: the table has exactly 32 entries).
void SetupLayerCulling(SceneCullingParameters& parameters, float farDistance);
