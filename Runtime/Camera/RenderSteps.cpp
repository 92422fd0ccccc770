#include "Runtime/Camera/RenderSteps.h"

#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Misc/CaptureScreenshot.h"
#include "Runtime/Misc/PlayerLoop.h"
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

// A screenshot of size factor 2 or more: the on-screen cameras draw again into the bound surfaces, as
// if the screen had their size. Off-screen cameras' textures are this frame's already.
bool RenderScreenshotFrame(GfxDevice& device, RenderSurfaceBase* color, RenderSurfaceBase* depth, int width,
                           int height, void*)
{
    RenderManager& manager = GetRenderManager();
    if (manager.GetOnscreenCameraIDs().empty() || color == nullptr)
        return false;
    const int screenWidth = manager.GetScreenWidth(), screenHeight = manager.GetScreenHeight();
    manager.SetScreenSize(width, height);
    manager.SetScreenTarget(color, depth);
    if (!device.IsInsideFrame())
        device.BeginFrame();
    manager.RenderCameras(0);
    manager.SetScreenTarget(nullptr, nullptr);
    manager.SetScreenSize(screenWidth, screenHeight);
    return true;
}
} // namespace

void RenderFrame()
{
    if (!IsGfxDevice() || !NeedToPerformRendering())
        return;
    RenderManager& manager = GetRenderManager();
    if (const ScreenManager* screen = GetScreenManagerPtr())
        manager.SetScreenSize(screen->GetWidth(), screen->GetHeight());
    GfxDevice& device = GetGfxDevice();
    if (!device.IsInsideFrame())
        device.BeginFrame();
    // A lost device draws nothing this frame, and there is nothing to present.
    if (!device.IsValidState() && !device.HandleInvalidState())
        return;
    manager.RenderOffscreenCameras();
    manager.RenderCameras(0);
    manager.InvokeOnRenderObjectCallbacks();
    // The frame's end presents what the cameras drew (and what the screenshot step captured).
    SetHasFrameToPresent(true);
}

void InstallRenderingPlayerLoopSteps()
{
    gPlayerLoopCallbacks.RenderFrame = &RenderFrameStep;
    gPlayerLoopCallbacks.NotifyInvisibleRenderers = &NotifyInvisibleRenderersStep;
    gPlayerLoopCallbacks.UpdateAllRenderers = &UpdateAllRenderersStep;
    SetScreenshotRenderFunction(&RenderScreenshotFrame, nullptr);
}

void RemoveRenderingPlayerLoopSteps()
{
    gPlayerLoopCallbacks.RenderFrame = nullptr;
    gPlayerLoopCallbacks.NotifyInvisibleRenderers = nullptr;
    gPlayerLoopCallbacks.UpdateAllRenderers = nullptr;
    SetScreenshotRenderFunction(nullptr, nullptr);
}

void ReleaseRenderingMemory()
{
    GetRenderManager().ReleaseMemory();
    GetRendererScene().ReleaseMemory();
}
