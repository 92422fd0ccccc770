// DXT1/3/5 and BC4/BC5: 565 endpoint colours with two interpolated ones, and 8-bit endpoint channels
// with six (or four plus 0 and 255) interpolated values.
#include <cstring>

#include "Runtime/Graphics/ImageDecoders/BlockDecoders.h"

namespace
{
// Copies the top bits into the empty low ones so the range reaches both ends: 31 becomes 248 | 7 =
// 255, and 0 stays 0.
void Unpack565(uint16_t c, uint8_t* out)
{
    const int r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
    out[0] = uint8_t((r << 3) | (r >> 2));
    out[1] = uint8_t((g << 2) | (g >> 4));
    out[2] = uint8_t((b << 3) | (b >> 2));
    out[3] = 255;
}

void DecodeColorBlock(const uint8_t* block, uint8_t* rgba, bool allowThreeColor)
{
    const uint16_t c0 = uint16_t(block[0] | (block[1] << 8));
    const uint16_t c1 = uint16_t(block[2] | (block[3] << 8));
    uint8_t palette[4][4];
    Unpack565(c0, palette[0]);
    Unpack565(c1, palette[1]);
    // The order of the raw 16-bit endpoints is itself the mode flag, and equal endpoints select
    // three colours. DXT3 and DXT5 ignore the order.
    const bool four = !allowThreeColor || c0 > c1;
    // With a = 255 and b = 0, four-colour mode gives 170 and 85, three-colour mode 127 and black.
    for (int ch = 0; ch < 3; ++ch)
    {
        const int a = palette[0][ch], b = palette[1][ch];
        if (four)
        {
            palette[2][ch] = uint8_t((2 * a + b) / 3);
            palette[3][ch] = uint8_t((a + 2 * b) / 3);
        }
        else
        {
            palette[2][ch] = uint8_t((a + b) / 2);
            palette[3][ch] = 0;
        }
    }
    palette[2][3] = 255;
    // In three-colour mode index 3 is transparent black, the one source of transparency in DXT1.
    palette[3][3] = four ? 255 : 0;
    // Whole pixels at a time: the palette entries as 32-bit words.
    uint32_t words[4];
    std::memcpy(words, palette, sizeof(words));
    const uint32_t indices = uint32_t(block[4]) | (uint32_t(block[5]) << 8) | (uint32_t(block[6]) << 16) |
                             (uint32_t(block[7]) << 24);
    uint32_t out[16];
    for (int i = 0; i < 16; ++i)
        out[i] = words[(indices >> (2 * i)) & 3];
    // Copying bytes both into and out of the words keeps the RGBA order on any endianness and
    // needs no alignment of `rgba`.
    std::memcpy(rgba, out, sizeof(out));
}

// Eight values from two endpoints and 16 3-bit indices; writes channel `channel` of every pixel.
void DecodeValueBlock(const uint8_t* block, uint8_t* rgba, int channel)
{
    const int a0 = block[0], a1 = block[1];
    int values[8] = {a0, a1};
    // Endpoint order picks the mode. For 255 and 0, values[2] is 6 * 255 / 7 = 218 and values[7]
    // is 36. Equal endpoints take the other branch, with four steps plus 0 and 255.
    if (a0 > a1)
        for (int i = 1; i < 7; ++i)
            values[i + 1] = ((7 - i) * a0 + i * a1) / 7;
    else
    {
        for (int i = 1; i < 5; ++i)
            values[i + 1] = ((5 - i) * a0 + i * a1) / 5;
        values[6] = 0;
        values[7] = 255;
    }
    // Sixteen 3-bit indices take 48 bits, too many for a 32-bit word; pixel 0 is in the lowest
    // three.
    uint64_t bits = 0;
    for (int i = 0; i < 6; ++i)
        bits |= uint64_t(block[2 + i]) << (8 * i);
    for (int i = 0; i < 16; ++i)
        rgba[i * 4 + channel] = uint8_t(values[(bits >> (3 * i)) & 7]);
}
} // namespace

void DecodeDXT1Block(const uint8_t* block, uint8_t* rgba)
{
    DecodeColorBlock(block, rgba, true);
}

void DecodeDXT3Block(const uint8_t* block, uint8_t* rgba)
{
    // Colour goes first because it writes alpha for the whole tile, which the loop then replaces.
    DecodeColorBlock(block + 8, rgba, false);
    for (int i = 0; i < 16; ++i)
    {
        // Even pixels use the low nibble, odd ones the high; times 17 stretches 15 to 255.
        const int a = (block[i / 2] >> (4 * (i & 1))) & 15;
        rgba[i * 4 + 3] = uint8_t(a * 17);
    }
}

void DecodeDXT5Block(const uint8_t* block, uint8_t* rgba)
{
    // The colour half must precede the alpha half, or its opaque alpha would replace the decoded
    // values.
    DecodeColorBlock(block + 8, rgba, false);
    DecodeValueBlock(block, rgba, 3);
}

void DecodeBC4Block(const uint8_t* block, uint8_t* rgba)
{
    for (int i = 0; i < 16; ++i)
    {
        // Together with the red written below, this sets all 64 bytes; the EAC wrappers depend on
        // this fill for the channels they don't decode.
        rgba[i * 4 + 1] = rgba[i * 4 + 2] = 0;
        rgba[i * 4 + 3] = 255;
    }
    DecodeValueBlock(block, rgba, 0);
}

void DecodeBC5Block(const uint8_t* block, uint8_t* rgba)
{
    // BC4 zeroes green, so the second channel can only be written after it.
    DecodeBC4Block(block, rgba);
    DecodeValueBlock(block + 8, rgba, 1);
}
