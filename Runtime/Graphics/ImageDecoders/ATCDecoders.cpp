// ATC: a 4 x 4 colour block like DXT1's, but with a 555 first colour whose top bit picks the palette
// (interpolated at 3/8 and 5/8, or black, c0 - c1 / 4, c0 and c1); the RGBA form puts a DXT5-style
// interpolated alpha block in front.
#include <algorithm>
#include <cstring>

#include "Runtime/Graphics/ImageDecoders/BlockDecoders.h"

namespace
{
int Expand5(int v)
{
    return (v << 3) | (v >> 2);
}
int Expand6(int v)
{
    return (v << 2) | (v >> 4);
}
} // namespace

void DecodeATCBlock(const uint8_t* block, uint8_t* rgba)
{
    const int c0 = block[0] | (block[1] << 8), c1 = block[2] | (block[3] << 8);
    const int a[3] = {Expand5((c0 >> 10) & 31), Expand5((c0 >> 5) & 31), Expand5(c0 & 31)};
    const int b[3] = {Expand5((c1 >> 11) & 31), Expand6((c1 >> 5) & 63), Expand5(c1 & 31)};
    uint8_t palette[4][4];
    for (int ch = 0; ch < 3; ++ch)
    {
        if (c0 & 0x8000)
        {
            palette[0][ch] = 0;
            palette[1][ch] = uint8_t(std::max(a[ch] - b[ch] / 4, 0));
            palette[2][ch] = uint8_t(a[ch]);
        }
        else
        {
            palette[0][ch] = uint8_t(a[ch]);
            palette[1][ch] = uint8_t((5 * a[ch] + 3 * b[ch]) / 8);
            palette[2][ch] = uint8_t((3 * a[ch] + 5 * b[ch]) / 8);
        }
        palette[3][ch] = uint8_t(b[ch]);
    }
    for (auto& entry : palette)
        entry[3] = 255;
    const uint32_t indices = uint32_t(block[4]) | (uint32_t(block[5]) << 8) | (uint32_t(block[6]) << 16) |
                             (uint32_t(block[7]) << 24);
    for (int i = 0; i < 16; ++i)
        std::memcpy(rgba + i * 4, palette[(indices >> (2 * i)) & 3], 4);
}

void DecodeATCRGBABlock(const uint8_t* block, uint8_t* rgba)
{
    uint8_t alpha[64];
    DecodeBC4Block(block, alpha); // the alpha block decodes into red
    DecodeATCBlock(block + 8, rgba);
    for (int i = 0; i < 16; ++i)
        rgba[i * 4 + 3] = alpha[i * 4];
}
