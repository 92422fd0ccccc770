#pragma once
// What the device allows textures and render textures to be: sizes, non-power-of-two support and
// the optional kinds. They come from the device's reported capabilities (or its level where it
// reports none), and a test can state them outright.
#include <cstdint>

enum NPOTSupport
{
    kNPOTNone = 0,
    kNPOTRestricted = 1, // no mips, clamp only
    kNPOTFull = 2,
};

struct TextureDeviceLimits
{
    int maxTextureSize = 8192;
    int maxRenderTextureSize = 8192;
    int maxCubeMapSize = 8192;
    NPOTSupport npot = kNPOTFull;
    bool compressedNeedsPOT = false;
    // Bit n: block format n is sampled by the device itself; the others are decoded on the CPU.
    uint64_t sampledBlockFormats = 0;
    bool hasRenderToCubemap = true;
    bool hasRenderTo3D = false;
    bool has2DArray = false;
    bool hasCubeArray = false;
    bool hasRandomWrite = false;
    int maxAntiAliasing = 1;
};

// The stated limits, else those of the current device's level.
TextureDeviceLimits GetTextureDeviceLimits();
// Null goes back to the level's limits.
void SetTextureDeviceLimits(const TextureDeviceLimits* limits);

// The size the device gets for a side of `size` texels: the format's block multiple, then a power of
// two unless the device allows this size (full support with mips, any support without).
int GetNextAllowedTextureSize(int size, bool hasMips, int format);
