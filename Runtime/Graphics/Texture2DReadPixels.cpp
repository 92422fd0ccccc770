// Reading pixels of the render target back into a texture.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Logging/LogAssert.h"

// Copies a rectangle of the active render texture, or of the system frame buffer if none is
// active, into the top level of the first image in m_ImageData. The device's copy of this texture
// is not refreshed here.
bool Texture2D::ReadPixels(int x, int y, int width, int height, int destX, int destY)
{
    if (!IsGfxDevice())
        return false;
    GfxDevice& device = GetGfxDevice();
    if (width < 0 || height < 0)
    {
        ErrorStringObjectID(width < 0 ? "Negative read pixels rectangle width"
                                      : "Negative read pixels rectangle height",
                            GetInstanceID());
        return false;
    }
    const int format = m_TextureFormat;
    if (format != kTexFormatRGBA32 && format != 5 && format != kTexFormatRGB24)
    {
        ErrorStringObjectID("Unsupported texture format for ReadPixels - needs to be RGBA32, ARGB32, RGB24, "
                            "RGBAFloat or RGBAHalf",
                            GetInstanceID());
        return false;
    }
    if (m_ImageData.empty())
    {
        ErrorStringObjectID("Texture data can not be accessed", GetInstanceID());
        return false;
    }
    RenderTexture* active = RenderTexture::GetActive();
    int targetWidth = 0, targetHeight = 0;
    if (active)
    {
        targetWidth = active->GetWidth();
        targetHeight = active->GetHeight();
    }
    else
    {
        if (!device.IsInsideFrame())
        {
            ErrorStringObjectID(
                "ReadPixels was called to read pixels from system frame buffer, while not inside "
                "drawing frame.",
                GetInstanceID());
            return false;
        }
        // The target's size is taken as the viewport's far edge: a viewport at x 100, 800 wide,
        // gives 900.
        const RectInt viewport = device.GetViewport();
        targetWidth = viewport.x + viewport.width;
        targetHeight = viewport.y + viewport.height;
    }
    // Clip to the target and to the texture, in 64 bits (the rectangle comes from scripts); what falls
    // outside is left as it was.
    int64_t x0 = x, y0 = y, x1 = int64_t(x) + width, y1 = int64_t(y) + height;
    int64_t dx = destX, dy = destY;
    // Only reports: the overlapping part is still copied below.
    if (x0 < 0 || y0 < 0 || x1 > targetWidth || y1 > targetHeight || dx < 0 || dy < 0 ||
        dx + width > m_Width || dy + height > m_Height)
        ErrorStringObjectID("Trying to read pixels out of bounds", GetInstanceID());
    // Source and destination move together so that pixels keep their partners: x = -3 with destX =
    // 0 and width 10 starts reading at 0 and writing at 3, for 7 columns.
    if (x0 < 0)
        dx -= x0, x0 = 0;
    if (y0 < 0)
        dy -= y0, y0 = 0;
    // Uses dx as already moved: x = -3 with destX = -5 leaves dx = -2, so reading starts at column
    // 2 and writing at 0.
    if (dx < 0)
        x0 -= dx, dx = 0;
    if (dy < 0)
        y0 -= dy, dy = 0;
    // Needs the final x0 and dx: the last term is the room left in the texture from dx rightwards.
    x1 = std::min({x1, int64_t(targetWidth), x0 + (int64_t(m_Width) - dx)});
    y1 = std::min({y1, int64_t(targetHeight), y0 + (int64_t(m_Height) - dy)});
    // An empty overlap, or a width or height of 0, counts as failure.
    if (x1 <= x0 || y1 <= y0)
        return false;
    const int w = int(x1 - x0), h = int(y1 - y0);
    // Captured into a buffer of its own, so a failed capture leaves the texture untouched.
    std::vector<uint8_t> rgba(size_t(w) * size_t(h) * 4);
    if (!device.CaptureScreenshot(int(x0), int(y0), w, h, rgba.data()))
        return false;
    // The captured pixels are read as r, g, b, a; for RGB24 the copy of 3 bytes drops the alpha.
    const int bpp = format == kTexFormatRGB24 ? 3 : 4;
    for (int row = 0; row < h; ++row)
        for (int col = 0; col < w; ++col)
        {
            const uint8_t* s = &rgba[(size_t(row) * size_t(w) + size_t(col)) * 4];
            uint8_t* d = &m_ImageData[(size_t(dy + row) * size_t(m_Width) + size_t(dx + col)) * size_t(bpp)];
            if (format == 5) // ARGB32
                d[0] = s[3], d[1] = s[0], d[2] = s[1], d[3] = s[2];
            else
                std::memcpy(d, s, size_t(bpp));
        }
    return true;
}
