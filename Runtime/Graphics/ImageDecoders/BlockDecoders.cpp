// Whole levels through the block decoders: blocks are decoded into a 4 x 4 scratch tile and copied
// into the image, clipping the partial blocks at the right and bottom edges.
#include "Runtime/Graphics/ImageDecoders/BlockDecoders.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Graphics/TextureFormatInfo.h"

namespace
{
using BlockDecoder = void (*)(const uint8_t*, uint8_t*);

// Both calls read the same 8 bytes. The BC4 pass must come first, since it would overwrite the EAC
// red.
void EACR(const uint8_t* b, uint8_t* o)
{
    DecodeBC4Block(b, o); // fills green, blue and alpha; red is replaced
    DecodeEACBlock(b, o, 0, false);
}
void EACRSigned(const uint8_t* b, uint8_t* o)
{
    DecodeBC4Block(b, o);
    DecodeEACBlock(b, o, 0, true);
}
// Takes 16 bytes, red then green. EACR has to run first because its fill sets green to 0.
void EACRG(const uint8_t* b, uint8_t* o)
{
    EACR(b, o);
    DecodeEACBlock(b + 8, o, 1, false);
}
void EACRGSigned(const uint8_t* b, uint8_t* o)
{
    EACRSigned(b, o);
    DecodeEACBlock(b + 8, o, 1, true);
}
void ETC2RGB(const uint8_t* b, uint8_t* o)
{
    DecodeETC2Block(b, o, false);
}
void ETC2RGBA1(const uint8_t* b, uint8_t* o)
{
    DecodeETC2Block(b, o, true);
}

// Null means no 4 x 4 block decoder, so ASTC and PVRTC formats have to be recognised separately.
BlockDecoder GetDecoder(int format)
{
    switch (format)
    {
    case 10:
        return DecodeDXT1Block;
    case 11:
        return DecodeDXT3Block;
    case 12:
        return DecodeDXT5Block;
    case 26:
        return DecodeBC4Block;
    case 27:
        return DecodeBC5Block;
    case 34:
        return DecodeETC1Block;
    case 35:
        return DecodeATCBlock;
    case 36:
        return DecodeATCRGBABlock;
    case 41:
        return EACR;
    case 42:
        return EACRSigned;
    case 43:
        return EACRG;
    case 44:
        return EACRGSigned;
    case 45:
        return ETC2RGB;
    case 46:
        return ETC2RGBA1;
    case 47:
        return DecodeETC2RGBA8Block;
    default:
        return nullptr;
    }
}

bool IsASTC(int format)
{
    return format >= 48 && format <= 59;
}
bool IsPVRTC(int format)
{
    return format >= 30 && format <= 33;
}
} // namespace

bool CanDecompressTextureFormat(int format)
{
    return GetDecoder(format) != nullptr || IsASTC(format) || IsPVRTC(format);
}

bool DecompressTextureLevel(int format, const uint8_t* src, size_t srcSize, int width, int height,
                            uint8_t* rgba)
{
    // PVRTC leaves early because its texels blend neighbouring blocks, which a tile-by-tile loop
    // can't do; its decoder does its own size and pointer checks.
    if (IsPVRTC(format))
    {
        if (!DecodePVRTCLevel(src, srcSize, width, height, format <= 31, rgba))
            return false;
        // The decoder writes an alpha from the block colours in these forms too, so it is
        // overwritten afterwards.
        if (format == 30 || format == 32) // the colour-only forms
            for (size_t i = 0; i < size_t(width) * size_t(height); ++i)
                rgba[i * 4 + 3] = 255;
        return true;
    }
    const BlockDecoder decode = GetDecoder(format);
    if ((!decode && !IsASTC(format)) || width <= 0 || height <= 0 || !src || !rgba)
        return false;
    const uint64_t blockBytes = GetTextureFormatBlockBytes(format);
    int blockW, blockH;
    GetTextureFormatBlockSize(format, blockW, blockH);
    // Rounds up so a partial block counts: width 5 with 4-wide blocks gives (5 + 3) / 4 = 2. The
    // 64-bit sum cannot overflow as an int one could near the maximum width.
    const uint64_t blocksX = (uint64_t(width) + uint64_t(blockW) - 1) / uint64_t(blockW);
    const uint64_t blocksY = (uint64_t(height) + uint64_t(blockH) - 1) / uint64_t(blockH);
    // Checked before anything is written, so a short source leaves `rgba` untouched; surplus bytes
    // are accepted.
    if (blocksX * blocksY * blockBytes > srcSize)
        return false;
    // Sized for the largest ASTC block, 12 x 12; the 4 x 4 decoders fill just the first 64 bytes.
    uint8_t tile[12 * 12 * 4];
    for (uint64_t by = 0; by < blocksY; ++by)
        for (uint64_t bx = 0; bx < blocksX; ++bx)
        {
            const uint8_t* block = src + (by * blocksX + bx) * blockBytes;
            if (decode)
                decode(block, tile);
            else
                DecodeASTCBlock(block, blockW, blockH, tile);
            const int x0 = int(bx) * blockW, y0 = int(by) * blockH;
            // For width 5 the second block starts at x0 = 4 and copies min(4, 1) = 1 texel per
            // row, so nothing lands past the image edge.
            const int w = std::min(blockW, width - x0), h = std::min(blockH, height - y0);
            // Tile rows stay blockW texels apart even when fewer are copied, while image rows are
            // `width` apart.
            for (int y = 0; y < h; ++y)
                std::memcpy(rgba + (size_t(y0 + y) * size_t(width) + size_t(x0)) * 4, tile + y * blockW * 4,
                            size_t(w) * 4);
        }
    return true;
}
