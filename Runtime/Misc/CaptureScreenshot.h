#pragma once
// The screenshot queue and its player-loop step, and the PNG writer they use. The host asks for a
// screenshot from another thread; the main thread captures it inside its frame.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Runtime/Math/Rect.h"

class GfxDevice;
struct RenderSurfaceBase;

// Draws the frame again into the bound render target (color and depth, width x height pixels) for a
// screenshot of size factor 2 or more; installed by the layer that owns the cameras. False when it could
// not draw.
using ScreenshotRenderFunction = bool (*)(GfxDevice& device, RenderSurfaceBase* color,
                                          RenderSurfaceBase* depth, int width, int height, void* userData);
// Null removes it; then larger screenshots scale the captured frame up.
void SetScreenshotRenderFunction(ScreenshotRenderFunction function, void* userData);

// One pending request; a newer one replaces it. The path is stored in absolute form and the size factor
// clamped to 0..16.
void QueueScreenshot(const std::string& path, int superSize);
bool IsScreenshotQueued();
std::string GetQueuedScreenshotPath();
// Withdraws the pending request when it is still the one for `path` (a requester that stopped waiting);
// false when another request took its place or it was captured already.
bool CancelQueuedScreenshot(const std::string& path);
// Drops any request and frees the queue's memory (shut-down).
void ReleaseScreenshotQueue();
// Captures `screenRect` of the current frame into the queued file, then clears the request. With a size
// factor f of 2 or more the image is f times the rectangle's size: drawn again through the render function
// when one is installed, else the captured frame scaled up. False when nothing was written (no request,
// read-back failed, the size is beyond the device, writing failed).
bool UpdateCaptureScreenshot(GfxDevice& device, const RectInt& screenRect);

// Writes 8-bit rows of `channels` (3 or 4) bytes per pixel; rows are given bottom first when
// `bottomUp`. False when the file cannot be written.
bool WritePNGFile(const std::string& path, const uint8_t* pixels, int width, int height, int channels,
                  bool bottomUp);
