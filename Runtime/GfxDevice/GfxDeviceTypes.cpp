#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <atomic>
#include <cstring>

#include "Runtime/GfxDevice/GfxDeviceResources.h"

namespace
{
std::atomic<uint32_t> gTextureIDCounter{0};
std::atomic<uint32_t> gComputeBufferIDCounter{0};
} // namespace

TextureID CreateTextureIDValue()
{
    return TextureID(gTextureIDCounter.fetch_add(1, std::memory_order_relaxed) + 1);
}

ComputeBufferID CreateComputeBufferIDValue()
{
    return ComputeBufferID(gComputeBufferIDCounter.fetch_add(1, std::memory_order_relaxed) + 1);
}

const char* GetGfxDeviceTypeName(int renderer)
{
    static const char* const kNames[kGfxRendererCount] = {"OpenGL",
                                                          "Direct3D 9",
                                                          "Direct3D 11",
                                                          "",
                                                          "Null",
                                                          "",
                                                          "",
                                                          "",
                                                          "OpenGL ES 2",
                                                          "",
                                                          "",
                                                          "OpenGL ES 3",
                                                          "PS Vita",
                                                          "PS4",
                                                          "Xbox One",
                                                          "PSM",
                                                          "Metal",
                                                          "OpenGL Core",
                                                          "Direct3D 12",
                                                          "Nintendo 3DS",
                                                          "Wii U",
                                                          "Vulkan"};
    if (renderer < 0 || renderer >= kGfxRendererCount)
        return "Unknown device type";
    return kNames[renderer];
}

size_t GetTextureFormatBytesPerPixel(TextureFormat format)
{
    switch (format)
    {
    case kTexFormatAlpha8:
    case kTexFormatR8:
        return 1;
    case kTexFormatRGB565:
    case kTexFormatR16:
        return 2;
    case kTexFormatRGB24:
        return 3;
    case kTexFormatRGBA32:
        return 4;
    case kTexFormatRGBAHalf:
        return 8;
    case kTexFormatRGBAFloat:
        return 16;
    default:
        return 0;
    }
}

int CalculateMaxMipCount(int width, int height)
{
    int side = width > height ? width : height;
    int count = 1;
    while (side > 1)
    {
        side >>= 1;
        ++count;
    }
    return count;
}

size_t ComputeMipChainSize(TextureFormat format, int width, int height, int mipCount)
{
    const size_t bpp = GetTextureFormatBytesPerPixel(format);
    if (bpp == 0 || width <= 0 || height <= 0 || mipCount <= 0 ||
        mipCount > CalculateMaxMipCount(width, height))
        return 0;
    size_t total = 0;
    for (int m = 0; m < mipCount; ++m)
    {
        const size_t w = size_t(width >> m) > 0 ? size_t(width >> m) : 1;
        const size_t h = size_t(height >> m) > 0 ? size_t(height >> m) : 1;
        total += w * h * bpp;
    }
    return total;
}

const GpuProgramValueParam* GpuProgramParameters::FindValue(const char* name) const
{
    for (const GpuProgramValueParam& p : m_ValueParams)
        if (p.name == name)
            return &p;
    return nullptr;
}

const GpuProgramTextureParam* GpuProgramParameters::FindTexture(const char* name) const
{
    for (const GpuProgramTextureParam& p : m_TextureParams)
        if (p.name == name)
            return &p;
    return nullptr;
}
