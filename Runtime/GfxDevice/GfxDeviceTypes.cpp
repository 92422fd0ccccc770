/*
 * Supplies unique resource IDs, renderer names, texture size arithmetic and shader parameter
 * lookup. The size functions build on each other: ComputeMipChainSize passes depth 1 to
 * ComputeMipChainSize3D, which sums ComputeTextureLevelBytes over the levels, which in turn uses
 * bytes per pixel for plain formats and block size for compressed ones. Throughout that chain 0
 * means an unsupported format or bad dimensions. Apart from the two atomic ID counters, no state
 * is shared.
 */
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "Runtime/GfxDevice/GfxDeviceResources.h"

namespace
{
// Starts at 0, the "none" value, and the create functions add 1 to what they read, so the first ID
// is 1.
std::atomic<uint32_t> gTextureIDCounter{0};
std::atomic<uint32_t> gComputeBufferIDCounter{0};
} // namespace

TextureID CreateTextureIDValue()
{
    // fetch_add returns the old value, hence the + 1. Relaxed order is enough because only
    // uniqueness matters; the counter does not publish other data between threads.
    return TextureID(gTextureIDCounter.fetch_add(1, std::memory_order_relaxed) + 1);
}

ComputeBufferID CreateComputeBufferIDValue()
{
    return ComputeBufferID(gComputeBufferIDCounter.fetch_add(1, std::memory_order_relaxed) + 1);
}

const char* GetGfxDeviceTypeName(int renderer)
{
    // Indexed by the GfxDeviceRenderer value, so the empty strings hold the places of unnamed
    // values. Removing one would shift each later name.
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

// Returns 0 for compressed and unknown formats alike; ComputeTextureLevelBytes takes that as the
// cue to try the block size.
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

// Counts halvings of the longer side down to 1, plus the full-size level: 256 x 64 gives 9. Sizes
// of 0 or less give 1, so callers check them separately.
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

int GetCompressedBlockSide(TextureFormat format)
{
    if (format >= kTexFormatASTC_RGB_4x4 && format <= kTexFormatASTC_RGBA_12x12)
    {
        static const int kSides[6] = {4, 5, 6, 8, 10, 12};
        // The ASTC range holds two runs of six sizes in the same order, RGB then RGBA, and the
        // remainder folds them together. Offset 7 gives index 1, a side of 5. Reordering those
        // enum values would break this.
        return kSides[(format - kTexFormatASTC_RGB_4x4) % 6];
    }
    return GetCompressedBlockBytes(format) ? 4 : 0;
}

size_t GetCompressedBlockBytes(TextureFormat format)
{
    switch (format)
    {
    case kTexFormatDXT1:
    case kTexFormatETC_RGB4:
    case kTexFormatEAC_R:
    case kTexFormatEAC_R_SIGNED:
    case kTexFormatETC2_RGB:
    case kTexFormatETC2_RGBA1:
        return 8;
    case kTexFormatDXT3:
    case kTexFormatDXT5:
    case kTexFormatEAC_RG:
    case kTexFormatEAC_RG_SIGNED:
    case kTexFormatETC2_RGBA8:
        return 16;
    default:
        // ASTC blocks take 16 bytes whatever their side, so a larger block means fewer bits per
        // pixel.
        return format >= kTexFormatASTC_RGB_4x4 && format <= kTexFormatASTC_RGBA_12x12 ? 16 : 0;
    }
}

size_t ComputeTextureLevelBytes(TextureFormat format, int width, int height)
{
    if (width <= 0 || height <= 0)
        return 0;
    if (const size_t bpp = GetTextureFormatBytesPerPixel(format))
        return size_t(width) * size_t(height) * bpp;
    if (const size_t block = GetCompressedBlockBytes(format))
    {
        const size_t side = size_t(GetCompressedBlockSide(format));
        // Rounds each side up to whole blocks, as a partly covered block is stored in full. A 5 x
        // 5 DXT1 level needs 2 x 2 blocks of 8 bytes, 32 in all, and a 1 x 1 level still takes 8.
        return ((size_t(width) + side - 1) / side) * ((size_t(height) + side - 1) / side) * block;
    }
    return 0;
}

size_t ComputeMipChainSize(TextureFormat format, int width, int height, int mipCount)
{
    return ComputeMipChainSize3D(format, width, height, 1, mipCount);
}

size_t ComputeMipChainSize3D(TextureFormat format, int width, int height, int depth, int mipCount)
{
    // A 1 x 1 level has a non-zero size in any supported format, so it serves as the format test.
    // The mip limit comes from the longest of the three sides.
    if (ComputeTextureLevelBytes(format, 1, 1) == 0 || width <= 0 || height <= 0 || depth <= 0 ||
        mipCount <= 0 || mipCount > CalculateMaxMipCount(std::max(width, depth), height))
        return 0;
    size_t total = 0;
    for (int m = 0; m < mipCount; ++m)
    {
        // Shorter sides reach 1 before the longest does and must stay there, or the shift would
        // make them 0. RGBA32 at 4 x 4 x 4 with 3 mips gives 256 + 32 + 4 = 292 bytes.
        const int d = std::max(depth >> m, 1);
        total +=
            ComputeTextureLevelBytes(format, std::max(width >> m, 1), std::max(height >> m, 1)) * size_t(d);
    }
    return total;
}

// Linear search returning the first match, or null. The pointer refers to an element of
// m_ValueParams, so it must not be kept across changes to that list.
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
