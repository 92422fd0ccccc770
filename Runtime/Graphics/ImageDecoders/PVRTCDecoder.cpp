// PVRTC 2 and 4 bpp. Each 64-bit block holds two low-resolution colours, A and B, and a modulation
// word; both colour images are upscaled bilinearly between block centres (wrapping at the edges)
// and each texel blends them by its modulation value. Blocks lie in Morton order, which needs
// power-of-two block counts.
#include <vector>

#include "Runtime/Graphics/ImageDecoders/BlockDecoders.h"

namespace
{
struct Colour
{
    int r, g, b, a; // 5 bits of colour, 4 of alpha
};

struct Block
{
    uint32_t modulation, colours;
};

int Stretch4(int v)
{
    return (v << 1) | (v >> 3);
}

Colour ColourB(uint32_t w)
{
    if (w & 0x80000000u)
        return {int((w >> 26) & 31), int((w >> 21) & 31), int((w >> 16) & 31), 15};
    return {Stretch4(int((w >> 24) & 15)), Stretch4(int((w >> 20) & 15)), Stretch4(int((w >> 16) & 15)),
            int((w >> 28) & 7) << 1};
}

Colour ColourA(uint32_t w)
{
    if (w & 0x8000u)
        return {int((w >> 10) & 31), int((w >> 5) & 31), Stretch4(int((w >> 1) & 15)), 15};
    const int b3 = int((w >> 1) & 7);
    return {Stretch4(int((w >> 8) & 15)), Stretch4(int((w >> 4) & 15)), (b3 << 2) | (b3 >> 1),
            int((w >> 12) & 7) << 1};
}

// Block index of block (x, y) among w x h blocks: the bits interleaved (y lowest) as far as the
// smaller side goes, then the rest of the larger side's bits.
uint32_t Morton(uint32_t x, uint32_t y, uint32_t w, uint32_t h)
{
    const uint32_t minSide = w < h ? w : h;
    uint32_t out = 0, bit = 1, shift = 0;
    while (bit < minSide)
    {
        if (y & bit)
            out |= 1u << (2 * shift);
        if (x & bit)
            out |= 2u << (2 * shift);
        bit <<= 1;
        ++shift;
    }
    const uint32_t rest = (w < h ? y : x) >> shift;
    return out | (rest << (2 * shift));
}

bool IsPowerOfTwo(uint64_t v)
{
    return v && !(v & (v - 1));
}

// Modulation values (0..8) of every texel of one block, and which are punch-through.
void BlockModulation(const Block& block, bool twoBpp, int (*mod)[8], bool (*punch)[8], bool& interpolated)
{
    static const int kValues[4] = {0, 3, 5, 8};
    const bool modeFlag = block.colours & 1;
    uint32_t bits = block.modulation;
    interpolated = false;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            punch[y][x] = false, mod[y][x] = 0;
    if (!twoBpp)
    {
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
            {
                const int code = int((bits >> (2 * (y * 4 + x))) & 3);
                if (modeFlag)
                {
                    mod[y][x] = code == 0 ? 0 : code == 3 ? 8 : 4;
                    punch[y][x] = code == 2;
                }
                else
                    mod[y][x] = kValues[code];
            }
        return;
    }
    if (!modeFlag)
    {
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 8; ++x)
                mod[y][x] = (bits >> (y * 8 + x)) & 1 ? 8 : 0;
        return;
    }
    // Interpolated mode: 2-bit values on the texels where x + y is even; the others are filled
    // from their neighbours afterwards. The lowest value's bit 0 picks horizontal or vertical
    // filling over the four-neighbour average (with bit 20 naming which), and those flag bits are
    // rebuilt from their neighbours.
    interpolated = true;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            if (((x ^ y) & 1) == 0)
            {
                mod[y][x] = kValues[bits & 3];
                bits >>= 2;
            }
            else
                mod[y][x] = -1;
}
} // namespace

bool DecodePVRTCLevel(const uint8_t* src, size_t srcSize, int width, int height, bool twoBpp, uint8_t* rgba)
{
    if (!src || !rgba || width <= 0 || height <= 0)
        return false;
    const int blockW = twoBpp ? 8 : 4, blockH = 4;
    uint64_t blocksX = (uint64_t(width) + uint64_t(blockW) - 1) / uint64_t(blockW);
    uint64_t blocksY = (uint64_t(height) + 3) / 4;
    blocksX = blocksX < 2 ? 2 : blocksX;
    blocksY = blocksY < 2 ? 2 : blocksY;
    if (!IsPowerOfTwo(blocksX) || !IsPowerOfTwo(blocksY) || blocksX * blocksY * 8 > srcSize)
        return false;
    const uint32_t bx = uint32_t(blocksX), by = uint32_t(blocksY);
    std::vector<Block> blocks(size_t(bx) * by);
    for (uint32_t y = 0; y < by; ++y)
        for (uint32_t x = 0; x < bx; ++x)
        {
            const uint8_t* p = src + size_t(Morton(x, y, bx, by)) * 8;
            Block& b = blocks[size_t(y) * bx + x];
            b.modulation =
                uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
            b.colours =
                uint32_t(p[4]) | (uint32_t(p[5]) << 8) | (uint32_t(p[6]) << 16) | (uint32_t(p[7]) << 24);
        }

    // Modulation of the whole padded image first: the interpolated 2 bpp mode reads neighbours in
    // the next blocks.
    const int fullW = int(bx) * blockW, fullH = int(by) * blockH;
    std::vector<int> mod(size_t(fullW) * size_t(fullH));
    std::vector<uint8_t> punch(mod.size()), fill(mod.size());
    for (uint32_t y = 0; y < by; ++y)
        for (uint32_t x = 0; x < bx; ++x)
        {
            Block block = blocks[size_t(y) * bx + x];
            int fillMode = 0; // 0 average of four, 1 horizontal, 2 vertical
            if (twoBpp && (block.colours & 1))
            {
                uint32_t& m = block.modulation;
                if (m & 1)
                {
                    fillMode = (m & (1u << 20)) ? 2 : 1;
                    m = (m & (1u << 21)) ? (m | (1u << 20)) : (m & ~(1u << 20));
                }
                m = (m & 2) ? (m | 1) : (m & ~1u);
            }
            int bm[4][8];
            bool bp[4][8], interpolated;
            BlockModulation(block, twoBpp, bm, bp, interpolated);
            for (int ty = 0; ty < blockH; ++ty)
                for (int tx = 0; tx < blockW; ++tx)
                {
                    const size_t at =
                        size_t(int(y) * blockH + ty) * size_t(fullW) + size_t(int(x) * blockW + tx);
                    mod[at] = bm[ty][tx];
                    punch[at] = bp[ty][tx];
                    fill[at] = uint8_t(fillMode);
                }
        }
    for (int y = 0; y < fullH; ++y)
        for (int x = 0; x < fullW; ++x)
        {
            const size_t at = size_t(y) * size_t(fullW) + size_t(x);
            if (mod[at] >= 0)
                continue;
            auto get = [&](int dx, int dy)
            {
                const int v =
                    mod[size_t((y + dy + fullH) % fullH) * size_t(fullW) + size_t((x + dx + fullW) % fullW)];
                return v < 0 ? 0 : v; // neighbours of a gap are always stored texels
            };
            const int left = get(-1, 0), right = get(1, 0), up = get(0, -1), down = get(0, 1);
            mod[at] = fill[at] == 1   ? (left + right + 1) / 2
                      : fill[at] == 2 ? (up + down + 1) / 2
                                      : (left + right + up + down + 2) / 4;
        }

    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            // The four blocks whose centres surround this texel, and its place between them.
            const int px = x - blockW / 2, py = y - blockH / 2;
            const int x0 = (px < 0 ? px - blockW + 1 : px) / blockW, y0 = (py < 0 ? py - 3 : py) / 4;
            const int fx = px - x0 * blockW, fy = py - y0 * 4;
            Colour ca[4], cb[4];
            for (int k = 0; k < 4; ++k)
            {
                const uint32_t cx = uint32_t((x0 + (k & 1) + int(bx)) % int(bx));
                const uint32_t cy = uint32_t((y0 + (k >> 1) + int(by)) % int(by));
                const uint32_t w = blocks[size_t(cy) * bx + cx].colours;
                ca[k] = ColourA(w);
                cb[k] = ColourB(w);
            }
            const int w00 = (blockW - fx) * (4 - fy), w10 = fx * (4 - fy), w01 = (blockW - fx) * fy,
                      w11 = fx * fy;
            auto lerp = [&](const Colour* c, int Colour::*field)
            {
                int v = c[0].*field * w00 + c[1].*field * w10 + c[2].*field * w01 + c[3].*field * w11;
                return twoBpp ? v / 2 : v; // both in sixteenths now
            };
            auto to8 = [](int v, bool alpha) { return alpha ? v + (v >> 4) : (v >> 1) + (v >> 6); };
            int a[4], b[4];
            int Colour::*fields[4] = {&Colour::r, &Colour::g, &Colour::b, &Colour::a};
            for (int c = 0; c < 4; ++c)
            {
                a[c] = to8(lerp(ca, fields[c]), c == 3);
                b[c] = to8(lerp(cb, fields[c]), c == 3);
            }
            const size_t at = size_t(y) * size_t(fullW) + size_t(x);
            const int m = mod[at];
            uint8_t* out = rgba + (size_t(y) * size_t(width) + size_t(x)) * 4;
            for (int c = 0; c < 4; ++c)
                out[c] = uint8_t((a[c] * (8 - m) + b[c] * m) / 8);
            if (punch[at])
                out[3] = 0;
        }
    return true;
}
