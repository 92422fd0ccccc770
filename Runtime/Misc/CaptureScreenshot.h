#pragma once
// The screenshot queue and its player-loop step, and the PNG writer they use. The host asks for a
// screenshot from another thread; the main thread captures it inside its frame.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Runtime/Math/Rect.h"

class GfxDevice;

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
// Captures `screenRect` of the current frame into the queued file, then clears the request. False when
// nothing was written (no request, read-back failed, writing failed).
bool UpdateCaptureScreenshot(GfxDevice& device, const RectInt& screenRect);

// Writes 8-bit rows of `channels` (3 or 4) bytes per pixel; rows are given bottom first when
// `bottomUp`. False when the file cannot be written.
bool WritePNGFile(const std::string& path, const uint8_t* pixels, int width, int height, int channels,
                  bool bottomUp);
