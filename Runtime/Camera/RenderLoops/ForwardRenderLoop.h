#pragma once
// The forward loop of one camera: render objects from the visible renderers, split at queue 2500
// into an opaque list (state first, then near to far) and a transparent one (far to near), then
// the clear, the skybox and the two lists drawn in that order.
#include "Runtime/Camera/RenderLoops/RenderObjects.h"

class Camera;
class GfxDevice;
struct CullResults;

// Queues up to this one are opaque.
constexpr int kLastOpaqueRenderQueue = 2500;

struct ForwardRenderLists
{
    RenderObjectList objects{kMemCamera};
    RenderPassList opaque{kMemCamera};
    RenderPassList transparent{kMemCamera};
};

// Builds and sorts the lists without drawing (the draw uses them as they are).
void BuildForwardRenderLists(const Camera& camera, const CullResults& results, ForwardRenderLists& lists);
void DrawRenderPasses(GfxDevice& device, const RenderObjectList& objects, const RenderPassList& passes);
void DoForwardShaderRenderLoop(Camera& camera, CullResults& results, GfxDevice& device);
