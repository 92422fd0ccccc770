/*
 * Prepares stored texture bytes for upload: conversion to 8-bit RGBA, resizing or padding of a
 * level, and the choice of the mip level to start from. ConvertChainToRGBA32 walks a chain from
 * its largest level, sizes each one, and hands block formats to the decoder and pixel formats to
 * ConvertLevelToRGBA32. The functions share no state; ResampleLevel and PadLevel write into a
 * buffer that the caller has sized.
 */
#include "Runtime/Graphics/TextureImageOps.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Graphics/ImageDecoders/BlockDecoders.h"
#include "Runtime/Graphics/TextureFormatInfo.h"

namespace
{
// The master limit does not skip to a level with a side shorter than this; the device's maximum
// size still can.
constexpr int kMinUploadedLevelSize = 8;
}

bool IsDeviceUploadFormat(int format)
{
    switch (format)
    {
    case 1:  // Alpha8
    case 3:  // RGB24
    case 4:  // RGBA32
    case 7:  // RGB565
    case 9:  // R16
    case 17: // RGBAHalf
    case 20: // RGBAFloat
        return true;
    default:
        return false;
    }
}

// src must hold the whole level, which ConvertChainToRGBA32 checks before it calls. A format
// without a case empties out and returns false.
bool ConvertLevelToRGBA32(int format, const uint8_t* src, int width, int height, std::vector<uint8_t>& out)
{
    const size_t pixels = size_t(width) * size_t(height);
    out.resize(pixels * 4);
    uint8_t* d = out.data();
    for (size_t i = 0; i < pixels; ++i, d += 4)
    {
        switch (format)
        {
        case 1: // Alpha8
            d[0] = d[1] = d[2] = 255;
            d[3] = src[i];
            break;
        case 3: // RGB24
            std::memcpy(d, src + i * 3, 3);
            d[3] = 255;
            break;
        case 4:
            std::memcpy(d, src + i * 4, 4);
            break;
        case 5: // ARGB32
            d[0] = src[i * 4 + 1], d[1] = src[i * 4 + 2], d[2] = src[i * 4 + 3], d[3] = src[i * 4];
            break;
        case 14: // BGRA32
            d[0] = src[i * 4 + 2], d[1] = src[i * 4 + 1], d[2] = src[i * 4], d[3] = src[i * 4 + 3];
            break;
        case 2:  // ARGB4444
        case 13: // RGBA4444
        {
            // The two bytes form a little-endian value with the first channel in the top nibble.
            // Multiplying by 17 spreads 0-15 exactly over 0-255: 15 gives 255 and 8 gives 136.
            const int v = src[i * 2] | (src[i * 2 + 1] << 8);
            const int n[4] = {(v >> 12) & 15, (v >> 8) & 15, (v >> 4) & 15, v & 15};
            const int* rgba = format == 13 ? n : nullptr;
            const int argb[4] = {n[1], n[2], n[3], n[0]};
            for (int c = 0; c < 4; ++c)
                d[c] = uint8_t((rgba ? rgba[c] : argb[c]) * 17);
            break;
        }
        case 7: // RGB565
        {
            const int v = src[i * 2] | (src[i * 2 + 1] << 8);
            const int r = (v >> 11) & 31, g = (v >> 5) & 63, b = v & 31;
            // The top bits are repeated in the low ones so that full scale stays full: a 5-bit 31
            // becomes 248 | 7 = 255, where a plain shift would stop at 248.
            d[0] = uint8_t((r << 3) | (r >> 2)), d[1] = uint8_t((g << 2) | (g >> 4)),
            d[2] = uint8_t((b << 3) | (b >> 2)), d[3] = 255;
            break;
        }
        default:
            out.clear();
            return false;
        }
    }
    return true;
}

// On failure out may still hold the levels converted so far, so use it only when the result is
// true.
bool ConvertChainToRGBA32(int format, const uint8_t* src, size_t size, int width, int height, int mipCount,
                          std::vector<uint8_t>& out)
{
    out.clear();
    size_t offset = 0;
    std::vector<uint8_t> level;
    for (int m = 0; m < mipCount; ++m)
    {
        const int w = std::max(width >> m, 1), h = std::max(height >> m, 1);
        const uint64_t bytes = ComputeTextureLevelSize(format, w, h);
        // offset never passes size, so the subtraction cannot wrap; 0 bytes means a format that
        // cannot be sized.
        if (bytes == 0 || bytes > size - offset)
            return false;
        level.assign(size_t(w) * size_t(h) * 4, 0);
        const bool ok = IsCompressedTextureFormat(format)
                            ? DecompressTextureLevel(format, src + offset, size_t(bytes), w, h, level.data())
                            : ConvertLevelToRGBA32(format, src + offset, w, h, level);
        if (!ok)
            return false;
        out.insert(out.end(), level.begin(), level.end());
        offset += size_t(bytes);
    }
    return true;
}

void ResampleLevel(const uint8_t* src, int width, int height, uint8_t* dst, int dstWidth, int dstHeight,
                   int pixelBytes, bool bytewise)
{
    for (int y = 0; y < dstHeight; ++y)
        for (int x = 0; x < dstWidth; ++x)
        {
            uint8_t* out = dst + (size_t(y) * size_t(dstWidth) + size_t(x)) * size_t(pixelBytes);
            // Texel centres of the destination in source texels.
            const float fx = std::max((x + 0.5f) * float(width) / float(dstWidth) - 0.5f, 0.0f);
            // Centres line up, not corners: halving 4 rows to 2 puts row 0 at 0.5 * 4 / 2 - 0.5 =
            // 0.5, midway between source rows 0 and 1. Enlarging 2 rows to 4 gives -0.25 for row
            // 0, which the max holds at 0.
            const float fy = std::max((y + 0.5f) * float(height) / float(dstHeight) - 0.5f, 0.0f);
            const int x0 = std::min(int(fx), width - 1), y0 = std::min(int(fy), height - 1);
            if (!bytewise)
            {
                // Takes the nearest texel whole, so that channels sharing a byte, as in RGB565,
                // are not blended across their bit fields.
                const int nx = std::min(int(fx + 0.5f), width - 1), ny = std::min(int(fy + 0.5f), height - 1);
                std::memcpy(out, src + (size_t(ny) * size_t(width) + size_t(nx)) * size_t(pixelBytes),
                            size_t(pixelBytes));
                continue;
            }
            // At the last column or row the neighbour is the texel itself, which keeps the reads
            // inside the source.
            const int x1 = std::min(x0 + 1, width - 1), y1 = std::min(y0 + 1, height - 1);
            const float tx = fx - float(x0), ty = fy - float(y0);
            const auto at = [&](int sx, int sy, int c) {
                return float(src[(size_t(sy) * size_t(width) + size_t(sx)) * size_t(pixelBytes) + size_t(c)]);
            };
            for (int c = 0; c < pixelBytes; ++c)
            {
                const float top = at(x0, y0, c) * (1 - tx) + at(x1, y0, c) * tx;
                const float bottom = at(x0, y1, c) * (1 - tx) + at(x1, y1, c) * tx;
                out[c] = uint8_t(std::clamp(top * (1 - ty) + bottom * ty + 0.5f, 0.0f, 255.0f));
            }
        }
}

void PadLevel(const uint8_t* src, int width, int height, uint8_t* dst, int dstWidth, int dstHeight,
              int pixelBytes)
{
    // What the source does not cover stays zero; a smaller destination crops instead. Nothing is
    // scaled.
    std::memset(dst, 0, size_t(dstWidth) * size_t(dstHeight) * size_t(pixelBytes));
    const int w = std::min(width, dstWidth), h = std::min(height, dstHeight);
    for (int y = 0; y < h; ++y)
        std::memcpy(dst + size_t(y) * size_t(dstWidth) * size_t(pixelBytes),
                    src + size_t(y) * size_t(width) * size_t(pixelBytes), size_t(w) * size_t(pixelBytes));
}

UploadLevelChoice ChooseUploadLevel(int width, int height, int mipCount, int masterLimit, int maxSize)
{
    UploadLevelChoice choice;
    const auto side = [](int size, int skip) { return std::max(size >> skip, 1); };
    // mipCount - 1 is the last stored level; the max with 0 covers a negative limit and an empty
    // chain.
    int skip = std::max(std::min(mipCount - 1, masterLimit), 0);
    // Steps back from levels that are too small: 256 x 256 with 9 mips and a limit of 6 would
    // start at 4 x 4, so skip drops to 5, which is 8 x 8.
    while (skip > 0 &&
           (side(width, skip) < kMinUploadedLevelSize || side(height, skip) < kMinUploadedLevelSize))
        --skip;
    // The device's maximum outranks the limit and the minimum side: 4096 x 4 with a maximum of
    // 2048 skips to 2048 x 2 if that level is stored.
    while ((side(width, skip) > maxSize || side(height, skip) > maxSize) && skip < mipCount - 1)
        ++skip;
    choice.skip = skip;
    // True when even the last stored level is too large, as for a 4096 texture without mips and a
    // maximum of 2048.
    choice.placeholder = side(width, skip) > maxSize || side(height, skip) > maxSize;
    return choice;
}
