// Script access to a texture's pixels: the checks scripts get their messages from, and conversion
// between the stored format and 8-bit RGBA.
#include <algorithm>
#include <cstring>
#include <string>

#include "Runtime/BaseClasses/ObjectQueries.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormatInfo.h"
#include "Runtime/Graphics/TextureImageOps.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
// Formats whose pixels are 8-bit channels a colour can be written into: Alpha8, RGB24, RGBA32,
// ARGB32, BGRA32.
bool IsByteChannelFormat(int format)
{
    // WritePixel must have a case for each of these numbers, as it writes nothing for others and
    // SetPixel would still return true.
    return format == 1 || format == 3 || format == 4 || format == 5 || format == 14;
}

// p points at the pixel's first byte, and the assignments follow the order in memory: ARGB32 puts
// alpha in front, BGRA32 swaps red and blue. Alpha8 drops the colour and RGB24 drops the alpha.
void WritePixel(int format, uint8_t* p, const ColorRGBA32& c)
{
    switch (format)
    {
    case 1:
        p[0] = c.a;
        break;
    case 3:
        p[0] = c.r, p[1] = c.g, p[2] = c.b;
        break;
    case 4:
        p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
        break;
    case 5:
        p[0] = c.a, p[1] = c.r, p[2] = c.g, p[3] = c.b;
        break;
    case 14:
        p[0] = c.b, p[1] = c.g, p[2] = c.r, p[3] = c.a;
        break;
    default:
        break;
    }
}
} // namespace

// Checks that scripts may touch the level, logs the first reason they may not, and returns a
// pointer to the level's first byte, or null. width and height are set only on success. The
// pointer leads into m_ImageData and dies once that vector is reassigned.
uint8_t* Texture2D::AccessLevel(const char* caller, int image, int mip, int& width, int& height) const
{
    const std::string name = GetName();
    const auto refuse = [&](const std::string& message) -> uint8_t*
    {
        ErrorStringObjectID(message.c_str(), GetInstanceID());
        return nullptr;
    };
    if (!m_IsReadable)
        return refuse(
            "Texture '" + name +
            "' is not readable, the texture memory can not be accessed from scripts. You can make the "
            "texture readable in the Texture Import Settings.");
    if (m_ImageData.empty())
        return refuse("Texture '" + name + "' has no data");
    if (m_Width <= 0 || m_Height <= 0)
        return refuse("Texture '" + name + "' is degenerate (dimensions " + std::to_string(m_Width) + "x" +
                      std::to_string(m_Height) + ")");
    if (image < 0 || image >= m_ImageCount)
        return refuse(std::string(caller) + " called on an undefined image (valid values are 0 - " +
                      std::to_string(m_ImageCount - 1));
    if (mip < 0 || mip >= m_MipCount)
        return refuse("Invalid mip level");
    // Images lie m_CompleteImageSize bytes apart, and in each the levels follow from largest to
    // smallest. For mip 2 of an 8 x 8 RGBA32 texture the loop adds 256 + 64, so the level starts
    // 320 bytes into its image.
    size_t offset = size_t(image) * size_t(m_CompleteImageSize);
    for (int m = 0; m < mip; ++m)
        offset += size_t(
            ComputeTextureLevelSize(m_TextureFormat, std::max(m_Width >> m, 1), std::max(m_Height >> m, 1)));
    width = std::max(m_Width >> mip, 1);
    height = std::max(m_Height >> mip, 1);
    // The cast lets the const readers and the setters share one set of checks.
    return const_cast<uint8_t*>(m_ImageData.data()) + offset;
}

bool Texture2D::GetPixels32(std::vector<ColorRGBA32>& out, int image, int mip) const
{
    return GetLevelPixels("GetPixels", out, image, mip);
}

// caller is only the name used in AccessLevel's message. out is changed only after the conversion
// has succeeded.
bool Texture2D::GetLevelPixels(const char* caller, std::vector<ColorRGBA32>& out, int image, int mip) const
{
    int width = 0, height = 0;
    const uint8_t* level = AccessLevel(caller, image, mip, width, height);
    if (!level)
        return false;
    std::vector<uint8_t> rgba;
    if (!ConvertChainToRGBA32(m_TextureFormat, level,
                              size_t(ComputeTextureLevelSize(m_TextureFormat, width, height)), width, height,
                              1, rgba))
    {
        ErrorStringObjectID("Texture data can not be accessed", GetInstanceID());
        return false;
    }
    out.resize(size_t(width) * size_t(height));
    // Fits because out was just sized to one element per pixel; it relies on ColorRGBA32 being
    // four bytes in r, g, b, a order.
    std::memcpy(out.data(), rgba.data(), rgba.size());
    return true;
}

// Converts the whole level to read a single pixel, so for many pixels one GetPixels32 call costs
// far less.
bool Texture2D::GetPixel(int x, int y, ColorRGBA32& out, int image, int mip) const
{
    std::vector<ColorRGBA32> pixels;
    if (!GetLevelPixels("GetPixel", pixels, image, mip))
        return false;
    const int width = std::max(m_Width >> mip, 1), height = std::max(m_Height >> mip, 1);
    // Outside the level the wrap mode decides, as sampling would: clamp or repeat.
    if (m_TextureSettings.m_WrapMode == kTexWrapClamp)
    {
        x = std::clamp(x, 0, width - 1);
        y = std::clamp(y, 0, height - 1);
    }
    else
    {
        // In C++ the remainder keeps the sign, so width is added before the second one: with width
        // 4, x = -1 gives (-1 + 4) % 4 = 3, and x = 5 gives 1.
        x = ((x % width) + width) % width;
        y = ((y % height) + height) % height;
    }
    out = pixels[size_t(y) * size_t(width) + size_t(x)];
    return true;
}

// Changes m_ImageData only; the device's copy stays as it was until the texture is uploaded again.
bool Texture2D::SetPixel(int x, int y, const ColorRGBA32& color, int image, int mip)
{
    int width = 0, height = 0;
    uint8_t* level = AccessLevel("SetPixel", image, mip, width, height);
    if (!level)
        return false;
    if (!IsByteChannelFormat(m_TextureFormat))
    {
        ErrorStringObjectID(
            "Unsupported texture format - needs to be ARGB32, RGBA32, BGRA32, RGB24 or Alpha8",
            GetInstanceID());
        return false;
    }
    if (x < 0 || y < 0 || x >= width || y >= height)
        return true; // outside the level: nothing to change
    const size_t bpp = GetTextureFormatPixelBytes(m_TextureFormat);
    WritePixel(m_TextureFormat, level + (size_t(y) * size_t(width) + size_t(x)) * bpp, color);
    return true;
}

bool Texture2D::SetPixels32(const ColorRGBA32* colors, size_t count, int image, int mip)
{
    int width = 0, height = 0;
    uint8_t* level = AccessLevel("SetPixels", image, mip, width, height);
    if (!level)
        return false;
    if (!IsByteChannelFormat(m_TextureFormat))
    {
        ErrorStringObjectID(
            "Unsupported texture format - needs to be ARGB32, RGBA32, BGRA32, RGB24 or Alpha8",
            GetInstanceID());
        return false;
    }
    const size_t needed = size_t(width) * size_t(height);
    // Refused before the first write, so a short array leaves the level untouched; colours beyond
    // the needed count are ignored.
    if (!colors || count < needed)
    {
        ErrorStringObjectID(("SetPixels32 called with an array of " + std::to_string(count) +
                             " colors, must be at least " + std::to_string(width) + " x " +
                             std::to_string(height))
                                .c_str(),
                            GetInstanceID());
        return false;
    }
    const size_t bpp = GetTextureFormatPixelBytes(m_TextureFormat);
    for (size_t i = 0; i < needed; ++i)
        WritePixel(m_TextureFormat, level + i * bpp, colors[i]);
    return true;
}

// Returns how many textures were uploaded again; a failed upload is not counted, and that texture
// has already been unloaded.
int Texture2D::ReloadAll()
{
    ObjectList textures;
    FindObjectsOfType(Texture2D::GetTypeStatic(), textures);
    int reloaded = 0;
    for (Object* object : textures)
    {
        Texture2D* texture = static_cast<Texture2D*>(object);
        // Without bytes in m_ImageData there is nothing to upload from, so such a texture is left
        // as it is.
        if (texture->m_Uploaded && !texture->m_ImageData.empty())
        {
            texture->UnloadFromGfxDevice();
            reloaded += texture->UploadToGfxDevice() ? 1 : 0;
        }
    }
    return reloaded;
}

void Texture::SetMasterTextureLimit(int limit, bool reload)
{
    const int previous = GetMasterTextureLimit();
    SetMasterTextureLimit(limit);
    // Compares the limit read back, not the argument, so a call that leaves it as it was reloads
    // nothing.
    if (reload && GetMasterTextureLimit() != previous)
        Texture2D::ReloadAll();
}
