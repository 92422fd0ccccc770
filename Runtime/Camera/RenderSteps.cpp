#include "Runtime/Camera/RenderSteps.h"

#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Misc/PlayerLoopCallbacks.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Renderers/RendererScene.h"

namespace
{
void RenderFrameStep()
{
    RenderFrame();
}

void NotifyInvisibleRenderersStep()
{
    GetRendererScene().NotifyInvisible();
}

void UpdateAllRenderersStep()
{
    GetRendererScene().RecalculateDirtyBounds();
}
} // namespace

void RenderFrame()
{
    if (!IsGfxDevice())
        return;
    RenderManager& manager = GetRenderManager();
    if (const ScreenManager* screen = GetScreenManagerPtr())
        manager.SetScreenSize(screen->GetWidth(), screen->GetHeight());
    GfxDevice& device = GetGfxDevice();
    if (!device.IsInsideFrame())
        device.BeginFrame();
    manager.RenderOffscreenCameras();
    manager.RenderCameras(0);
    manager.InvokeOnRenderObjectCallbacks();
}

void InstallRenderingPlayerLoopSteps()
{
    gPlayerLoopCallbacks.RenderFrame = &RenderFrameStep;
    gPlayerLoopCallbacks.NotifyInvisibleRenderers = &NotifyInvisibleRenderersStep;
    gPlayerLoopCallbacks.UpdateAllRenderers = &UpdateAllRenderersStep;
}

void RemoveRenderingPlayerLoopSteps()
{
    gPlayerLoopCallbacks.RenderFrame = nullptr;
    gPlayerLoopCallbacks.NotifyInvisibleRenderers = nullptr;
    gPlayerLoopCallbacks.UpdateAllRenderers = nullptr;
}
