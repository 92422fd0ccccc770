/*
 * Tables and arithmetic that turn a format number into byte sizes. A format has bytes per pixel or
 * bytes per block, not both, and 0 from a table means it is not of that kind; IsKnownTextureFormat
 * and ComputeTextureLevelSize build on those zeros. Image sizes are sums of level sizes, and no
 * state is kept between calls.
 */
#include "Runtime/Graphics/TextureFormatInfo.h"

// A new format goes in this table or in the block table: ComputeTextureLevelSize asks here first
// and would never reach the blocks of a format listed in both.
uint32_t GetTextureFormatPixelBytes(int format)
{
    switch (format)
    {
    case 1:
        return 1;
    case 2:
    case 7:
    case 9:
    case 13:
    case 15:
    case 21:
        return 2;
    case 3:
    case 8:
        return 3;
    case 4:
    case 5:
    case 14:
    case 16:
    case 18:
        return 4;
    case 17:
    case 19:
        return 8;
    case 23:
        return 12;
    case 6:
    case 20:
        return 16;
    default:
        return 0;
    }
}

uint32_t GetTextureFormatBlockBytes(int format)
{
    switch (format)
    {
    case 10: // DXT1
    case 26: // BC4
    case 30: // PVRTC RGB 2 bpp, 8 x 4 texels
    case 31: // PVRTC RGBA 2 bpp
    case 32: // PVRTC RGB 4 bpp
    case 33: // PVRTC RGBA 4 bpp
    case 35: // ATC RGB
    case 34: // ETC RGB4
    case 41: // EAC R
    case 42: // EAC R signed
    case 45: // ETC2 RGB
    case 46: // ETC2 RGBA1
        return 8;
    case 11: // DXT3
    case 12: // DXT5
    case 27: // BC5
    case 43: // EAC RG
    case 44: // EAC RG signed
    case 47: // ETC2 RGBA8
    case 36: // ATC RGBA
        return 16;
    default:
        // These formats take 16 bytes a block whatever its footprint, so larger blocks mean fewer
        // bytes per texel.
        return format >= 48 && format <= 59 ? 16 : 0; // ASTC
    }
}

void GetTextureFormatBlockSize(int format, int& width, int& height)
{
    // The twelve ASTC formats are two runs of these six sides, which the remainder folds together:
    // 57 gives (57 - 48) % 6 = 3, an 8 x 8 block.
    static const int kASTCSides[6] = {4, 5, 6, 8, 10, 12};
    width = height = 4;
    if (format == 30 || format == 31)
        width = 8;
    else if (format >= 48 && format <= 59)
        width = height = kASTCSides[(format - 48) % 6];
}

// Formats 24, 25, 28 and 29 give 4 although GetTextureFormatBlockBytes has no size for them, and
// PVRTC and ASTC give 1, so this does not tell whether a format is compressed.
int GetTextureFormatSizeMultiple(int format)
{
    switch (format)
    {
    case 10:
    case 11:
    case 12:
    case 24:
    case 25:
    case 26:
    case 27:
    case 28:
    case 29:
    case 34:
    case 35:
    case 36:
    case 41:
    case 42:
    case 43:
    case 44:
    case 45:
    case 46:
    case 47:
        return 4;
    default:
        return 1;
    }
}

bool IsKnownTextureFormat(int format)
{
    return GetTextureFormatPixelBytes(format) != 0 || GetTextureFormatBlockBytes(format) != 0;
}

bool IsCompressedTextureFormat(int format)
{
    return GetTextureFormatBlockBytes(format) != 0;
}

uint64_t ComputeTextureLevelSize(int format, int width, int height)
{
    if (width <= 0 || height <= 0)
        return 0;
    // Widened before multiplying: 65536 x 65536 texels would already overflow 32 bits.
    if (const uint32_t bpp = GetTextureFormatPixelBytes(format))
        return uint64_t(width) * uint64_t(height) * bpp;
    if (const uint32_t block = GetTextureFormatBlockBytes(format))
    {
        int bw, bh;
        GetTextureFormatBlockSize(format, bw, bh);
        // Partial blocks count whole: a 10 x 10 DXT1 level has 3 x 3 blocks of 8 bytes, 72 in all.
        uint64_t bx = (uint64_t(width) + uint64_t(bw) - 1) / uint64_t(bw);
        uint64_t by = (uint64_t(height) + uint64_t(bh) - 1) / uint64_t(bh);
        // A 4 x 4 level at 4 bpp needs one block by area but takes 2 x 2 x 8 = 32 bytes.
        if (format >= 30 && format <= 33)
        {
            // PVRTC interpolates between neighbouring blocks: a level holds at least 2 x 2 of them.
            bx = bx < 2 ? 2 : bx;
            by = by < 2 ? 2 : by;
        }
        return bx * by * block;
    }
    return 0;
}

uint64_t ComputeTextureImageSize(int format, int width, int height, int mipCount)
{
    uint64_t total = 0;
    // An 8 x 2 RGBA32 chain of 4 levels adds 64 + 16 + 8 + 4 = 92 bytes. A count beyond the full
    // chain keeps adding 1 x 1 levels.
    for (int m = 0; m < mipCount; ++m)
    {
        total += ComputeTextureLevelSize(format, width, height);
        width = width > 1 ? width / 2 : 1;
        height = height > 1 ? height / 2 : 1;
    }
    return total;
}

int ComputeFullMipCount(int width, int height)
{
    // Halving rounds down: 300 passes 150, 75, 37, 18, 9, 4, 2 and 1, giving 9 levels. Sizes of 1
    // or less give 1.
    int size = width > height ? width : height, count = 1;
    while (size > 1)
    {
        size /= 2;
        ++count;
    }
    return count;
}

// Null means that no warning applies, as for the uncompressed formats, so test it before printing.
const char* GetDecompressWarning(int format)
{
    if (format >= 10 && format <= 12)
        return "WARNING: DXT texture format is not supported, decompressing texture\n";
    if (format >= 30 && format <= 33)
        return "WARNING: PVRTC texture format is not supported, decompressing texture\n";
    if (format == 34)
        return "WARNING: ETC texture format is not supported, decompressing texture\n";
    if (format == 35 || format == 36)
        return "WARNING: ATC texture format is not supported, decompressing texture\n";
    if (format >= 41 && format <= 44)
        return "WARNING: EAC texture format is not supported, decompressing texture\n";
    if (format >= 45 && format <= 47)
        return "WARNING: ETC2 texture format is not supported, decompressing texture\n";
    if (format >= 48 && format <= 59)
        return "WARNING: ASTC texture format is not supported, decompressing texture\n";
    if (format == 28 || format == 29)
        return "WARNING: Crunch texture format is not supported, decompressing texture\n";
    if (format == 26 || format == 27)
        return "WARNING: BC4/BC5 texture format is not supported, decompressing texture\n";
    if (format == 24 || format == 25)
        return "WARNING: BC6H/BC7 texture format is not supported, decompressing texture\n";
    return nullptr;
}
