#pragma once
// The render queue of one camera: one render object per visible renderer and material, and one pass
// entry per pass drawn, with the keys the opaque and transparent orders compare.
#include <cstdint>

#include "Runtime/Containers/dynamic_array.h"

class GfxDevice;
class Material;
class Mesh;
class Renderer;
class Shader;

struct RenderObjectData
{
    Material* material = nullptr;
    Shader* shader = nullptr;
    Renderer* renderer = nullptr;
    Mesh* mesh = nullptr; // resolved once when the list is built: nothing runs scripts until it is drawn
    int32_t shaderID = 0; // instance identifiers
    int32_t materialID = 0;
    int nodeIndex = 0;
    int queue = 0;
    int materialIndex = 0;
    // Greater is nearer: the negative squared distance to the bounds centre (perspective) or the
    // view-space z, negative in front (orthographic); minus the renderer's sorting bias.
    float distance = 0.0f;
    uint32_t sortingValue = 0;
    uint32_t nodeGroup = 0;      // keeps objects sharing lighting data together (the lightmap index)
    int32_t staticBatchRoot = 0; // instance identifier; 0 when not statically batched
    uint16_t staticBatchSubMesh = 0;
    bool staticBatched = false;
    uint32_t intermediateOrder = 0;
    uint32_t gatherOrder = 0;
};

// Pass key bits.
enum : uint32_t
{
    kPassKeyIndexMask = 0xFF,
    kPassKeyTypeShift = 8,
    kPassKeyFirstPass = 1u << 24,
    kPassKeyMultiPass = 1u << 25,
    kPassKeyGrabPass = 1u << 26,
    kPassKeyLightmapped = 1u << 27,
};

struct ForwardRenderPassData
{
    uint32_t objectIndex = 0;
    uint32_t passKey = 0;
};

using RenderObjectList = dynamic_array<RenderObjectData>;
using RenderPassList = dynamic_array<ForwardRenderPassData>;

// The opaque order (state changes first, then near to far) and the transparent order (far to near).
bool OpaqueLess(const RenderObjectData& a, uint32_t passKeyA, const RenderObjectData& b, uint32_t passKeyB);
bool TransparentLess(const RenderObjectData& a, uint32_t passKeyA, const RenderObjectData& b,
                     uint32_t passKeyB);
void SortOpaquePasses(const RenderObjectList& objects, RenderPassList& passes);
void SortTransparentPasses(const RenderObjectList& objects, RenderPassList& passes);

// Draws one render object with the pass already applied (the renderer type's draw-one callback).
void DrawRenderObject(GfxDevice& device, const RenderObjectData& object);
