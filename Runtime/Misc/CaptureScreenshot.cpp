#include "Runtime/Misc/CaptureScreenshot.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <png.h>
#include <unistd.h>
#include <vector>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
struct ScreenshotQueue
{
    std::mutex mutex;
    std::string path;
    int superSize = 0;
    bool queued = false;
    uint64_t serial = 0; // counts requests, so that one made during a capture is not dropped
};
ScreenshotQueue& GetQueue()
{
    static ScreenshotQueue s_Queue;
    return s_Queue;
}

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
    const std::string absolute = AbsolutePath(path);
    std::lock_guard<std::mutex> lock(q.mutex);
    if (!q.queued || q.path != absolute)
        return false;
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
    if (superSize >= 2)
        ErrorString("Failed to capture screen shot"); // larger captures re-render every camera: not here
    else
    {
        std::vector<uint8_t> rgba(size_t(std::max(rect.width, 0)) * size_t(std::max(rect.height, 0)) * 4);
        if (rgba.empty() || !device.CaptureScreenshot(rect.x, rect.y, rect.width, rect.height, rgba.data()))
            ErrorString("Failed to capture screen shot");
        else
        {
            std::vector<uint8_t> rgb(size_t(rect.width) * rect.height * 3);
            for (size_t i = 0, n = size_t(rect.width) * rect.height; i < n; ++i)
            {
                rgb[i * 3 + 0] = rgba[i * 4 + 0];
                rgb[i * 3 + 1] = rgba[i * 4 + 1];
                rgb[i * 3 + 2] = rgba[i * 4 + 2];
            }
            written = WritePNGFile(path, rgb.data(), rect.width, rect.height, 3, true);
            if (!written)
                ErrorString("Failed to store screen shot");
        }
    }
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
    const png_int_32 stride = png_int_32(width * channels);
    // Written beside the target and renamed, so that a reader never sees half a file.
    const std::string temp = path + ".part";
    const int ok =
        png_image_write_to_file(&image, temp.c_str(), 0, pixels, bottomUp ? -stride : stride, nullptr);
    png_image_free(&image);
    if (!ok)
    {
        std::remove(temp.c_str());
        return false;
    }
    return std::rename(temp.c_str(), path.c_str()) == 0;
}
