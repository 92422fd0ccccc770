// ETC1, ETC2 (individual, differential, T, H and planar modes, punch-through alpha) and EAC. Blocks
// are big-endian 64-bit words; pixel indices run down the columns.
#include <algorithm>

#include "Runtime/Graphics/ImageDecoders/BlockDecoders.h"

namespace
{
// Small and large brightness steps, one row per 3-bit table number; the sign comes from the pixel
// index.
const int kModifiers[8][2] = {{2, 8}, {5, 17}, {9, 29}, {13, 42}, {18, 60}, {24, 80}, {33, 106}, {47, 183}};
// Colour offsets for the T and H modes, picked by a 3-bit number that each mode assembles
// differently.
const int kDistances[8] = {3, 6, 11, 16, 23, 32, 41, 64};
// Rows are picked by the block's table nibble, columns by the 3-bit pixel index. Columns 0 to 3
// lower the base value, 4 to 7 raise it or leave it.
const int kEACModifiers[16][8] = {
    {-3, -6, -9, -15, 2, 5, 8, 14}, {-3, -7, -10, -13, 2, 6, 9, 12}, {-2, -5, -8, -13, 1, 4, 7, 12},
    {-2, -4, -6, -13, 1, 3, 5, 12}, {-3, -6, -8, -12, 2, 5, 7, 11},  {-3, -7, -9, -11, 2, 6, 8, 10},
    {-4, -7, -8, -11, 3, 6, 7, 10}, {-3, -5, -8, -11, 2, 4, 7, 10},  {-2, -6, -8, -10, 1, 5, 7, 9},
    {-2, -5, -8, -10, 1, 4, 7, 9},  {-2, -4, -8, -10, 1, 3, 7, 9},   {-2, -5, -7, -10, 1, 4, 6, 9},
    {-3, -4, -7, -10, 2, 3, 6, 9},  {-1, -2, -3, -10, 0, 1, 2, 9},   {-4, -6, -8, -9, 3, 5, 7, 8},
    {-3, -5, -7, -9, 2, 4, 6, 8}};

// The first byte lands in bits 63 to 56, the numbering the bit positions below rely on.
uint64_t ReadBE64(const uint8_t* p)
{
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i)
        v = (v << 8) | p[i];
    return v;
}

// Both ends are inclusive. The range must stay below 64 bits, since the mask's shift would
// otherwise be undefined, and its value must fit an int.
int Bits(uint64_t v, int high, int low)
{
    return int((v >> low) & ((uint64_t(1) << (high - low + 1)) - 1));
}

uint8_t Clamp255(int v)
{
    return uint8_t(std::clamp(v, 0, 255));
}

// The Extend functions repeat the top bits in the low ones, so the largest input becomes 255 (15
// gives 240 | 15). They don't mask, so the input must already fit its width.
int Extend4(int v)
{
    return (v << 4) | v;
}
int Extend5(int v)
{
    return (v << 3) | (v >> 2);
}
int Extend6(int v)
{
    return (v << 2) | (v >> 4);
}
int Extend7(int v)
{
    return (v << 1) | (v >> 6);
}

// Index of pixel (x, y) in the column-major order of the index bits.
int PixelIndex(uint64_t word, int x, int y)
{
    // The two index bits sit 16 apart: pixel (1, 2) has i = 6, with its high bit at 22 and low bit
    // at 6.
    const int i = x * 4 + y;
    return (int((word >> (16 + i)) & 1) << 1) | int((word >> i) & 1);
}

// Output is row by row although the indices run down columns. Clamping here lets callers pass
// colours that a modifier pushed out of range.
void Put(uint8_t* rgba, int x, int y, int r, int g, int b, int a = 255)
{
    uint8_t* p = rgba + (y * 4 + x) * 4;
    p[0] = Clamp255(r);
    p[1] = Clamp255(g);
    p[2] = Clamp255(b);
    p[3] = Clamp255(a);
}

// The two sub-block modes shared by ETC1 and ETC2. `opaque` false (punch-through) turns index 2 into
// transparent black and gives index 0 no modifier.
void DecodeSubBlocks(uint64_t w, const int base[2][3], uint8_t* rgba, bool opaque)
{
    const bool flip = (w >> 32) & 1;
    const int table[2] = {Bits(w, 39, 37), Bits(w, 36, 34)};
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 4; ++y)
        {
            // With the flip bit set the halves are top and bottom, otherwise left and right.
            const int sub = flip ? (y >= 2) : (x >= 2);
            const int index = PixelIndex(w, x, y);
            if (!opaque && index == 2)
            {
                Put(rgba, x, y, 0, 0, 0, 0);
                continue;
            }
            // Bit 0 picks the size and bit 1 the sign, so table 0 maps indices 0 to 3 to +2, +8,
            // -2 and -8.
            int mod = kModifiers[table[sub]][index & 1];
            if (index & 2)
                mod = -mod;
            if (!opaque && index == 0)
                mod = 0;
            Put(rgba, x, y, base[sub][0] + mod, base[sub][1] + mod, base[sub][2] + mod);
        }
}

// Here the index names one of four finished colours directly, with no sub-blocks; offsets beyond 0
// to 255 are clamped in Put.
void DecodePaint(uint64_t w, const int paint[4][3], uint8_t* rgba, bool opaque)
{
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 4; ++y)
        {
            const int index = PixelIndex(w, x, y);
            if (!opaque && index == 2)
                Put(rgba, x, y, 0, 0, 0, 0);
            else
                Put(rgba, x, y, paint[index][0], paint[index][1], paint[index][2]);
        }
}

void DecodeETC(const uint8_t* block, uint8_t* rgba, bool etc2, bool punchThrough)
{
    const uint64_t w = ReadBE64(block);
    // Bit 33 normally selects differential mode. Punch-through blocks reuse it as the opaque flag,
    // so they have no individual mode.
    const bool diff = punchThrough || ((w >> 33) & 1);
    const bool opaque = !punchThrough || ((w >> 33) & 1);
    int base[2][3];
    if (!diff)
    {
        for (int c = 0; c < 3; ++c)
        {
            base[0][c] = Extend4(Bits(w, 63 - 8 * c, 60 - 8 * c));
            base[1][c] = Extend4(Bits(w, 59 - 8 * c, 56 - 8 * c));
        }
        DecodeSubBlocks(w, base, rgba, opaque);
        return;
    }
    int first[3], second[3];
    for (int c = 0; c < 3; ++c)
    {
        first[c] = Bits(w, 63 - 8 * c, 59 - 8 * c);
        int delta = Bits(w, 58 - 8 * c, 56 - 8 * c);
        // The delta is a 3-bit two's complement number, so 4 to 7 mean -4 to -1.
        if (delta >= 4)
            delta -= 8;
        second[c] = first[c] + delta;
    }
    // A sum outside 0 to 31 is no valid colour, so ETC2 uses it to signal another mode: red 31
    // with delta 1 gives 32 and selects T. Red is tested before green and green before blue, and
    // that order decides when several overflow.
    if (etc2 && (second[0] < 0 || second[0] > 31))
    {
        // T mode.
        const int c1[3] = {Extend4((Bits(w, 60, 59) << 2) | Bits(w, 57, 56)), Extend4(Bits(w, 55, 52)),
                           Extend4(Bits(w, 51, 48))};
        const int c2[3] = {Extend4(Bits(w, 47, 44)), Extend4(Bits(w, 43, 40)), Extend4(Bits(w, 39, 36))};
        // Bit 33 is skipped because it is the mode or opaque flag. Bits 35, 34 and 32 set to 1, 0
        // and 1 give entry 5, distance 32.
        const int d = kDistances[(Bits(w, 35, 34) << 1) | Bits(w, 32, 32)];
        const int paint[4][3] = {{c1[0], c1[1], c1[2]},
                                 {c2[0] + d, c2[1] + d, c2[2] + d},
                                 {c2[0], c2[1], c2[2]},
                                 {c2[0] - d, c2[1] - d, c2[2] - d}};
        DecodePaint(w, paint, rgba, opaque);
        return;
    }
    if (etc2 && (second[1] < 0 || second[1] > 31))
    {
        // H mode.
        const int r1 = Bits(w, 62, 59), g1 = (Bits(w, 58, 56) << 1) | Bits(w, 52, 52),
                  b1 = (Bits(w, 51, 51) << 3) | Bits(w, 49, 47);
        const int r2 = Bits(w, 46, 43), g2 = Bits(w, 42, 39), b2 = Bits(w, 38, 35);
        // The lowest distance bit isn't stored; it comes from comparing the two packed 12-bit
        // colours, with equality counting as 1. They must be compared as stored 4-bit channels in
        // red, green, blue order.
        const int order = ((r1 << 8) | (g1 << 4) | b1) >= ((r2 << 8) | (g2 << 4) | b2) ? 1 : 0;
        const int d = kDistances[(Bits(w, 34, 34) << 2) | (Bits(w, 32, 32) << 1) | order];
        const int c1[3] = {Extend4(r1), Extend4(g1), Extend4(b1)};
        const int c2[3] = {Extend4(r2), Extend4(g2), Extend4(b2)};
        const int paint[4][3] = {{c1[0] + d, c1[1] + d, c1[2] + d},
                                 {c1[0] - d, c1[1] - d, c1[2] - d},
                                 {c2[0] + d, c2[1] + d, c2[2] + d},
                                 {c2[0] - d, c2[1] - d, c2[2] - d}};
        DecodePaint(w, paint, rgba, opaque);
        return;
    }
    // Planar blocks have no pixel indices: the low bits that hold them elsewhere carry colour
    // here.
    if (etc2 && (second[2] < 0 || second[2] > 31))
    {
        // Planar mode: always opaque.
        const int o[3] = {Extend6(Bits(w, 62, 57)), Extend7((Bits(w, 56, 56) << 6) | Bits(w, 54, 49)),
                          Extend6((Bits(w, 48, 48) << 5) | (Bits(w, 44, 43) << 3) | Bits(w, 41, 39))};
        const int h[3] = {Extend6((Bits(w, 38, 34) << 1) | Bits(w, 32, 32)), Extend7(Bits(w, 31, 25)),
                          Extend6(Bits(w, 24, 19))};
        const int v[3] = {Extend6(Bits(w, 18, 13)), Extend7(Bits(w, 12, 6)), Extend6(Bits(w, 5, 0))};
        for (int x = 0; x < 4; ++x)
            for (int y = 0; y < 4; ++y)
            {
                int c[3];
                // The colours o, h and v belong to (0, 0), (4, 0) and (0, 4), so the last two lie
                // just outside the block. With o = 0, h = 255, v = 0, x = 3 gives (765 + 2) >> 2 =
                // 191. Extrapolation can go below 0 or above 255, which Put clamps.
                for (int k = 0; k < 3; ++k)
                    c[k] = (x * (h[k] - o[k]) + y * (v[k] - o[k]) + 4 * o[k] + 2) >> 2;
                Put(rgba, x, y, c[0], c[1], c[2]);
            }
        return;
    }
    for (int c = 0; c < 3; ++c)
    {
        base[0][c] = Extend5(first[c]);
        // The mask matters only for ETC1, where an overflowing sum wraps (32 to 0, -1 to 31); ETC2
        // has already branched away on those.
        base[1][c] = Extend5(second[c] & 31);
    }
    DecodeSubBlocks(w, base, rgba, opaque);
}
} // namespace

void DecodeETC1Block(const uint8_t* block, uint8_t* rgba)
{
    DecodeETC(block, rgba, false, false);
}

void DecodeETC2Block(const uint8_t* block, uint8_t* rgba, bool punchThrough)
{
    DecodeETC(block, rgba, true, punchThrough);
}

void DecodeETC2RGBA8Block(const uint8_t* block, uint8_t* rgba)
{
    // Colour is the second half but is decoded first, because it writes alpha for the whole tile.
    DecodeETC(block + 8, rgba, true, false);
    const uint64_t w = ReadBE64(block);
    const int base = Bits(w, 63, 56), mult = Bits(w, 55, 52), table = Bits(w, 51, 48);
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 4; ++y)
        {
            const int i = x * 4 + y;
            const int index = Bits(w, 47 - 3 * i, 45 - 3 * i);
            // A zero multiplier gives a flat alpha equal to the base, unlike in DecodeEACBlock.
            // Base 128, table 0, index 7 and multiplier 2 give 128 + 14 * 2 = 156.
            rgba[(y * 4 + x) * 4 + 3] = Clamp255(base + kEACModifiers[table][index] * mult);
        }
}

// Touches one channel, so the caller must fill the others.
void DecodeEACBlock(const uint8_t* block, uint8_t* rgba, int channel, bool isSigned)
{
    const uint64_t w = ReadBE64(block);
    int base = Bits(w, 63, 56);
    if (isSigned)
        base = std::max(int(int8_t(uint8_t(base))), -127);
    const int mult = Bits(w, 55, 52), table = Bits(w, 51, 48);
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 4; ++y)
        {
            const int i = x * 4 + y;
            const int mod = kEACModifiers[table][Bits(w, 47 - 3 * i, 45 - 3 * i)];
            // 11-bit results, narrowed to 8 bits for the RGBA32 copy.
            int value;
            if (isSigned)
            {
                // A zero multiplier still applies the modifier, at an eighth of the step that a
                // multiplier of 1 gives.
                value = std::clamp(base * 8 + (mult ? mod * mult * 8 : mod), -1023, 1023);
                // Shifts the signed range to unsigned bytes: -1023 becomes 0, 0 becomes 127 and
                // 1023 becomes 255.
                value = (value + 1023) * 255 / 2046;
            }
            else
            {
                // Base 128, multiplier 1 and modifier 14 give 1024 + 4 + 112 = 1140, which narrows
                // to 142.
                value = std::clamp(base * 8 + 4 + (mult ? mod * mult * 8 : mod), 0, 2047);
                value = value * 255 / 2047;
            }
            rgba[(y * 4 + x) * 4 + channel] = uint8_t(value);
        }
}
