/*
 * Works out which texture sizes and kinds the device takes and rounds a side up to a size it
 * allows. Limits set through SetTextureDeviceLimits win; otherwise they are derived afresh on each
 * call from the device's level and capabilities. GetNextAllowedTextureSize applies whichever
 * limits are in force.
 */
#include "Runtime/Graphics/TextureDeviceLimits.h"

#include <mutex>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/Graphics/TextureFormatInfo.h"

namespace
{
std::mutex s_Lock;
bool s_Stated = false;
TextureDeviceLimits s_Limits;

int NextPowerOfTwo(int v)
{
    int p = 1;
    // The bound stops the shift at 2^30, as one more would overflow int; 100 gives 128, and 0 or 1
    // gives 1.
    while (p < v && p < (1 << 30))
        p <<= 1;
    return p;
}
} // namespace

TextureDeviceLimits GetTextureDeviceLimits()
{
    {
        // Held only to copy the stated limits, so the device is queried without the lock.
        std::lock_guard<std::mutex> lock(s_Lock);
        if (s_Stated)
            return s_Limits;
    }
    TextureDeviceLimits limits;
    if (IsGfxDevice())
    {
        const GfxDeviceLevelGL level = GetGfxDevice().GetDeviceLevel();
        if (level == kGfxLevelES2)
        {
            limits.npot = kNPOTRestricted;
            limits.maxTextureSize = limits.maxRenderTextureSize = limits.maxCubeMapSize = 4096;
        }
        else if (level != kGfxLevelUninitialized)
            limits.hasRenderTo3D = limits.has2DArray = true;
        // A device that reports its capabilities is believed over its level.
        const GfxDeviceCaps& caps = GetGfxDevice().GetCaps();
        if (level != kGfxLevelUninitialized && caps.maxTextureSize > 0)
        {
            limits.maxTextureSize = caps.maxTextureSize;
            limits.maxRenderTextureSize = caps.maxRenderTextureSize;
            limits.maxCubeMapSize = caps.maxCubeMapSize;
            limits.hasRenderTo3D = caps.max3DTextureSize > 0;
            limits.has2DArray = caps.maxTextureArraySlices > 0;
            limits.hasCubeArray = caps.hasCubeArrays;
            // The mask has 64 bits, so a format from 64 up has no bit in it.
            for (int format = 0; format < 64 && format < kTexFormatCount; ++format)
                if (IsCompressedTextureFormat(format) &&
                    caps.IsFormatSupported(static_cast<TextureFormat>(format)))
                    limits.sampledBlockFormats |= uint64_t(1) << format;
        }
    }
    return limits;
}

void SetTextureDeviceLimits(const TextureDeviceLimits* limits)
{
    std::lock_guard<std::mutex> lock(s_Lock);
    // Null only clears the flag; the old s_Limits stay but are no longer read.
    s_Stated = limits != nullptr;
    if (limits)
        s_Limits = *limits;
}

int GetNextAllowedTextureSize(int size, bool hasMips, int format)
{
    if (size <= 0)
        return size;
    const TextureDeviceLimits limits = GetTextureDeviceLimits();
    const bool compressed = IsCompressedTextureFormat(format);
    const int multiple = GetTextureFormatSizeMultiple(format);
    // A side of 10 with a multiple of 4 becomes 13 / 4 * 4 = 12, and then 16 if a power of two is
    // needed.
    size = (size + multiple - 1) / multiple * multiple;
    // Rounds up even without mips, where restricted support would otherwise keep the size. Derived
    // limits leave compressedNeedsPOT false, so only stated limits lead here.
    if (compressed && limits.npot <= kNPOTRestricted && limits.compressedNeedsPOT)
        return NextPowerOfTwo(size);
    const bool npotAllowed = hasMips ? limits.npot == kNPOTFull : limits.npot != kNPOTNone;
    return npotAllowed ? size : NextPowerOfTwo(size);
}
