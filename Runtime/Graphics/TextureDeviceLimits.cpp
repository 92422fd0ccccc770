#include "Runtime/Graphics/TextureDeviceLimits.h"

#include <mutex>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/TextureFormatInfo.h"

namespace
{
std::mutex s_Lock;
bool s_Stated = false;
TextureDeviceLimits s_Limits;

int NextPowerOfTwo(int v)
{
    int p = 1;
    while (p < v && p < (1 << 30))
        p <<= 1;
    return p;
}
} // namespace

TextureDeviceLimits GetTextureDeviceLimits()
{
    {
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
    }
    return limits;
}

void SetTextureDeviceLimits(const TextureDeviceLimits* limits)
{
    std::lock_guard<std::mutex> lock(s_Lock);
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
    if (compressed)
        size = (size + 3) & ~3;
    if (compressed && limits.npot <= kNPOTRestricted && limits.compressedNeedsPOT)
        return NextPowerOfTwo(size);
    const bool npotAllowed = hasMips ? limits.npot == kNPOTFull : limits.npot != kNPOTNone;
    return npotAllowed ? size : NextPowerOfTwo(size);
}
