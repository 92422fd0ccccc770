/*
 * Holds one pending screenshot request and writes it as a PNG file when UpdateCaptureScreenshot
 * next runs. The request is copied out under the mutex, while capturing, converting and writing
 * happen without it, so other threads can queue or cancel meanwhile. A serial number tells whether
 * the request changed in that time. From a factor of 2 up, the image comes from CaptureLarger,
 * which has the frame drawn again through the render hook or, without one, enlarges the captured
 * frame.
 */
#include "Runtime/Misc/CaptureScreenshot.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <png.h>
#include <unistd.h>
#include <vector>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
// There is a single slot: a new request replaces one that is still waiting.
struct ScreenshotQueue
{
    std::mutex mutex;
    std::string path;
    // 0 and 1 both mean the plain size; 2 to 16 multiply width and height.
    int superSize = 0;
    bool queued = false;
    uint64_t serial = 0; // counts requests, so that one made during a capture is not dropped
};
ScreenshotQueue& GetQueue()
{
    static ScreenshotQueue s_Queue;
    return s_Queue;
}

struct ScreenshotRenderHook
{
    ScreenshotRenderFunction function = nullptr;
    void* userData = nullptr;
};
// Not covered by the queue's mutex, so it must not be changed while a capture runs.
ScreenshotRenderHook gRenderHook;

// RGBA32 rows from the bottom of `rect`, drawn again at `factor` times its size, or null after logging.
bool CaptureLarger(GfxDevice& device, const RectInt& rect, int factor, std::vector<uint8_t>& rgba, int& outW,
                   int& outH)
{
    // Computed in 64 bits and narrowed only after the limit check. 1920 x 1080 at factor 4 needs
    // 7680 x 4320 and is refused if the device's limit is 4096.
    const int64_t w = int64_t(rect.width) * factor, h = int64_t(rect.height) * factor;
    const int limit = device.GetCaps().maxRenderTextureSize;
    if (rect.width <= 0 || rect.height <= 0 || w > limit || h > limit)
        return false;
    outW = int(w);
    outH = int(h);
    rgba.assign(size_t(w) * size_t(h) * 4, 0);
    if (gRenderHook.function)
    {
        RenderSurfaceBase* color =
            device.CreateRenderColorSurface(TextureID(), outW, outH, 1, kTexDim2D, kRTFormatARGB32);
        RenderSurfaceBase* depth =
            device.CreateRenderDepthSurface(TextureID(), outW, outH, 1, kTexDim2D, kDepthFormat24);
        bool ok = false;
        if (color && depth)
        {
            GfxRenderTargetSetup setup;
            setup.color[0] = color;
            setup.depth = depth;
            setup.colorCount = 1;
            device.SetRenderTargets(setup);
            // The pixels are read only if the hook succeeded, and while the new surfaces are still
            // the render targets.
            ok = gRenderHook.function(device, color, depth, outW, outH, gRenderHook.userData) &&
                 device.CaptureScreenshot(0, 0, outW, outH, rgba.data());
            // The surfaces are taken off the device before they are destroyed below.
            device.SetRenderTargets(GfxRenderTargetSetup());
        }
        // Each surface is tested separately, since one may exist when creating the other failed.
        if (color)
            device.DestroyRenderSurface(color);
        if (depth)
            device.DestroyRenderSurface(depth);
        return ok;
    }
    // No one to draw the frame again: the captured frame, each pixel filtered up from its neighbours.
    std::vector<uint8_t> small(size_t(rect.width) * size_t(rect.height) * 4);
    if (!device.CaptureScreenshot(rect.x, rect.y, rect.width, rect.height, small.data()))
        return false;
    for (int y = 0; y < outH; ++y)
    {
        // Maps the centre of an output row to a source row. At factor 2, rows 0 to 3 fall at
        // -0.25, 0.25, 0.75 and 1.25; the first is clamped to 0, so edge rows are repeated instead
        // of read from outside.
        const float sy = std::clamp((y + 0.5f) / factor - 0.5f, 0.0f, float(rect.height - 1));
        const int y0 = int(sy), y1 = std::min(y0 + 1, rect.height - 1);
        const float fy = sy - float(y0);
        for (int x = 0; x < outW; ++x)
        {
            const float sx = std::clamp((x + 0.5f) / factor - 0.5f, 0.0f, float(rect.width - 1));
            const int x0 = int(sx), x1 = std::min(x0 + 1, rect.width - 1);
            const float fx = sx - float(x0);
            auto at = [&](int px, int py, int c)
            { return float(small[(size_t(py) * rect.width + px) * 4 + c]); };
            for (int c = 0; c < 4; ++c)
            {
                const float top = at(x0, y0, c) * (1 - fx) + at(x1, y0, c) * fx;
                const float bottom = at(x0, y1, c) * (1 - fx) + at(x1, y1, c) * fx;
                // The weights add up to 1, so the result stays within 0 to 255; adding 0.5 makes
                // the cast round to nearest.
                rgba[(size_t(y) * outW + x) * 4 + c] = uint8_t(top * (1 - fy) + bottom * fy + 0.5f);
            }
        }
    }
    return true;
}

// Resolved when the request is made, so a later change of working directory doesn't move the file.
// The path is not normalized, and it stays relative if getcwd fails.
std::string AbsolutePath(const std::string& path)
{
    if (!path.empty() && path[0] == '/')
        return path;
    char cwd[4096];
    if (!getcwd(cwd, sizeof(cwd)))
        return path;
    return std::string(cwd) + "/" + path;
}
} // namespace

void QueueScreenshot(const std::string& path, int superSize)
{
    ScreenshotQueue& q = GetQueue();
    std::lock_guard<std::mutex> lock(q.mutex);
    q.path = AbsolutePath(path);
    q.superSize = std::clamp(superSize, 0, 16);
    q.queued = true;
    q.serial += 1;
}

void SetScreenshotRenderFunction(ScreenshotRenderFunction function, void* userData)
{
    gRenderHook.function = function;
    gRenderHook.userData = function ? userData : nullptr;
}

bool IsScreenshotQueued()
{
    ScreenshotQueue& q = GetQueue();
    std::lock_guard<std::mutex> lock(q.mutex);
    return q.queued;
}

std::string GetQueuedScreenshotPath()
{
    ScreenshotQueue& q = GetQueue();
    std::lock_guard<std::mutex> lock(q.mutex);
    return q.queued ? q.path : std::string();
}

bool CancelQueuedScreenshot(const std::string& path)
{
    ScreenshotQueue& q = GetQueue();
    // Resolved as in QueueScreenshot, so the same relative path matches while the working
    // directory is unchanged. "./a.png" does not match "a.png".
    const std::string absolute = AbsolutePath(path);
    std::lock_guard<std::mutex> lock(q.mutex);
    if (!q.queued || q.path != absolute)
        return false;
    // A capture that has already copied the request still writes its file.
    q.queued = false;
    q.serial += 1; // a capture running now must not clear a later request on its way out
    return true;
}

void ReleaseScreenshotQueue()
{
    ScreenshotQueue& q = GetQueue();
    std::lock_guard<std::mutex> lock(q.mutex);
    std::string().swap(q.path);
    q.queued = false;
    q.serial += 1;
}

bool UpdateCaptureScreenshot(GfxDevice& device, const RectInt& rect)
{
    ScreenshotQueue& q = GetQueue();
    std::string path;
    int superSize = 0;
    uint64_t serial = 0;
    {
        std::lock_guard<std::mutex> lock(q.mutex);
        if (!q.queued)
            return false;
        path = q.path;
        superSize = q.superSize;
        serial = q.serial;
    }
    bool written = false;
    std::vector<uint8_t> rgba;
    // The size of the plain capture; CaptureLarger replaces both values with the enlarged size.
    int width = rect.width, height = rect.height;
    bool captured = false;
    if (superSize >= 2)
        captured = CaptureLarger(device, rect, superSize, rgba, width, height);
    else
    {
        // A negative side counts as 0 instead of wrapping to a huge size_t; the empty buffer then
        // makes the capture fail.
        rgba.resize(size_t(std::max(rect.width, 0)) * size_t(std::max(rect.height, 0)) * 4);
        captured =
            !rgba.empty() && device.CaptureScreenshot(rect.x, rect.y, rect.width, rect.height, rgba.data());
    }
    if (!captured)
        ErrorString("Failed to capture screen shot");
    else
    {
        // Alpha is dropped, so the file holds three channels.
        std::vector<uint8_t> rgb(size_t(width) * height * 3);
        for (size_t i = 0, n = size_t(width) * height; i < n; ++i)
        {
            rgb[i * 3 + 0] = rgba[i * 4 + 0];
            rgb[i * 3 + 1] = rgba[i * 4 + 1];
            rgb[i * 3 + 2] = rgba[i * 4 + 2];
        }
        written = WritePNGFile(path, rgb.data(), width, height, 3, true);
        if (!written)
            ErrorString("Failed to store screen shot");
    }
    // Reached after failures too, so a failed request is dropped rather than tried again every
    // frame.
    std::lock_guard<std::mutex> lock(q.mutex);
    // A request queued while this one was captured stays for the next frame.
    if (q.serial == serial)
        q.queued = false;
    return written;
}

bool WritePNGFile(const std::string& path, const uint8_t* pixels, int width, int height, int channels,
                  bool bottomUp)
{
    if (!pixels || width <= 0 || height <= 0 || (channels != 3 && channels != 4))
        return false;
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(width);
    image.height = png_uint_32(height);
    image.format = channels == 4 ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    // Rows are packed without padding: 100 RGB pixels take 300 bytes.
    const png_int_32 stride = png_int_32(width * channels);
    // Written beside the target and renamed, so that a reader never sees half a file.
    const std::string temp = path + ".part";
    // With a negative stride libpng takes the first row in memory as the bottom of the image; the
    // pointer is still the start of the buffer.
    const int ok =
        png_image_write_to_file(&image, temp.c_str(), 0, pixels, bottomUp ? -stride : stride, nullptr);
    png_image_free(&image);
    if (!ok)
    {
        std::remove(temp.c_str());
        return false;
    }
    // The temporary file is in the same directory, so the rename stays on one file system and
    // replaces an existing file in one step.
    return std::rename(temp.c_str(), path.c_str()) == 0;
}
