/*
 * Supplies default player loop steps for input, a cleared frame, screenshots and presenting, and
 * installs them in the global callback table. The clear step opens the device frame and sets the
 * flag that there is a frame to present; the last step closes the frame and presents it if that
 * flag is set.
 */
#include "Runtime/Misc/PlayerFrameSteps.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Math/ColorRGBAf.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Misc/CaptureScreenshot.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/PlayerLoopCallbacks.h"
#include "Runtime/Misc/ScreenManager.h"

namespace
{
constexpr uint32_t kClearAll = 7; // colour, depth and stencil

void ProcessInputStep()
{
    if (InputManager* input = GetInputManagerPtr())
        input->ProcessInput();
}

void InputEndFrameStep()
{
    if (InputManager* input = GetInputManagerPtr())
        input->InputEndFrame();
}

// Until cameras draw the scene, a frame is the cleared back buffer.
void ClearFrameStep()
{
    if (!NeedToPerformRendering() || !IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    if (!device.IsInsideFrame())
        device.BeginFrame();
    // If the device cannot recover, the step leaves before setting the present flag. The frame
    // stays open, and EndFrameAndPresentStep closes it.
    if (!device.IsValidState() && !device.HandleInvalidState())
        return;
    device.Clear(kClearAll, ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0);
    SetHasFrameToPresent(true);
}

void CaptureScreenshotStep()
{
    if (!IsScreenshotQueued() || !IsGfxDevice())
        return;
    const ScreenManager* screen = GetScreenManagerPtr();
    const int width = screen != nullptr ? screen->GetWidth() : 0;
    const int height = screen != nullptr ? screen->GetHeight() : 0;
    UpdateCaptureScreenshot(GetGfxDevice(), RectInt(0, 0, width, height));
}

void EndFrameAndPresentStep()
{
    if (!IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    // Closing depends on the device and presenting on the flag, so an open frame is ended even
    // when nothing is presented.
    if (device.IsInsideFrame())
        device.EndFrame();
    if (HasFrameToPresent())
        device.PresentFrame();
}

template <class Step>
void InstallIfEmpty(Step& position, Step step)
{
    // A step that is already installed wins, so a replacement may be set before this runs, and a
    // second call leaves filled positions alone.
    if (position == nullptr)
        position = step;
}
} // namespace

void InstallPlayerFrameSteps()
{
    PlayerLoopCallbacks& steps = gPlayerLoopCallbacks;
    InstallIfEmpty(steps.ProcessInput, &ProcessInputStep);
    InstallIfEmpty(steps.InputEndFrame, &InputEndFrameStep);
    InstallIfEmpty(steps.RenderFrame, &ClearFrameStep);
    InstallIfEmpty(steps.UpdateCaptureScreenshot, &CaptureScreenshotStep);
    InstallIfEmpty(steps.EndFrameAndPresent, &EndFrameAndPresentStep);
}
