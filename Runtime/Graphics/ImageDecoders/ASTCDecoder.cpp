// ASTC LDR, two-dimensional blocks of 4 x 4 to 12 x 12 texels in 128 bits: block mode, partitions,
// colour endpoint modes, integer-sequence coded endpoints and weights, weight grid infill. Blocks the
// LDR profile cannot decode (reserved modes, HDR endpoints, too many bits) give the error colour,
// magenta, as the format requires.
#include <algorithm>
#include <cstring>

#include "Runtime/Graphics/ImageDecoders/BlockDecoders.h"

namespace
{
// A block as 128 bits numbered from the lowest bit of byte 0, so bit 11 is bit 3 of byte 1.
struct Bits128
{
    uint8_t bytes[16];
    // Gathers the bits with the first one read as the least significant. Positions outside 0..127
    // read as zero, so a sequence may run past the block without touching other memory.
    int Read(int start, int count) const
    {
        int v = 0;
        for (int i = 0; i < count; ++i)
        {
            const int bit = start + i;
            if (bit >= 0 && bit < 128)
                v |= ((bytes[bit >> 3] >> (bit & 7)) & 1) << i;
        }
        return v;
    }
};

// A quantisation range: plain bits, one trit or one quint per value on top of the bits.
struct Range
{
    // The number of levels is 2^bits, times 3 with a trit or 5 with a quint: {1, 1, 0} has 6
    // levels. At most one of trits and quints is set.
    int bits, trits, quints;
};

// Five trits share 8 bits and three quints share 7, with a partial group rounded up. Seven values
// of {1, 1, 0} take 7 + (56 + 4) / 5 = 19 bits.
int SequenceBits(Range r, int count)
{
    return count * r.bits + (r.trits ? (8 * count + 4) / 5 : 0) + (r.quints ? (7 * count + 2) / 3 : 0);
}

// Reads `count` values of range `r` starting at bit `start` of `src`. A last group of trits or
// quints that is cut short reads zeros past the sequence's end, not the bits that follow it.
void DecodeSequence(const Bits128& block, int start, Range r, int count, int* out)
{
    // The copy keeps every bit at its original position, so pos can count from start as it would
    // in the block itself.
    Bits128 src = {};
    const int end = start + SequenceBits(r, count);
    for (int bit = start; bit < end && bit < 128; ++bit)
        src.bytes[bit >> 3] |= uint8_t(((block.bytes[bit >> 3] >> (bit & 7)) & 1) << (bit & 7));
    int pos = start;
    int i = 0;
    while (i < count)
    {
        if (r.trits)
        {
            int m[5], t = 0;
            // The 8 packed trit bits are split 2, 2, 1, 2, 1 and interleaved, each piece following
            // the plain bits of one value. They are collected into t before any trit can be
            // decoded.
            const int tBits[5] = {2, 2, 1, 2, 1};
            int tShift = 0;
            for (int k = 0; k < 5; ++k)
            {
                m[k] = src.Read(pos, r.bits);
                pos += r.bits;
                t |= src.Read(pos, tBits[k]) << tShift;
                pos += tBits[k];
                tShift += tBits[k];
            }
            int c, tr[5];
            // Five trits have 243 combinations, which fit in 8 bits but not as separate fields, so
            // certain bit patterns mark trits equal to 2. For t = 255, c becomes 31 and the trits
            // from tr[0] on are 2, 1, 2, 2, 2.
            if (((t >> 2) & 7) == 7)
            {
                c = (((t >> 5) & 7) << 2) | (t & 3);
                tr[4] = tr[3] = 2;
            }
            else
            {
                c = t & 0x1F;
                if (((t >> 5) & 3) == 3)
                {
                    tr[4] = 2;
                    tr[3] = (t >> 7) & 1;
                }
                else
                {
                    tr[4] = (t >> 7) & 1;
                    tr[3] = (t >> 5) & 3;
                }
            }
            if ((c & 3) == 3)
            {
                tr[2] = 2;
                tr[1] = (c >> 4) & 1;
                // The low bit is masked by the high one, so the result is 0, 1 or 2 and never 3.
                tr[0] = (((c >> 3) & 1) << 1) | (((c >> 2) & 1) & ~((c >> 3) & 1));
            }
            else if (((c >> 2) & 3) == 3)
            {
                tr[2] = tr[1] = 2;
                tr[0] = c & 3;
            }
            else
            {
                tr[2] = (c >> 4) & 1;
                tr[1] = (c >> 2) & 3;
                tr[0] = (((c >> 1) & 1) << 1) | ((c & 1) & ~((c >> 1) & 1));
            }
            // The trit goes above the plain bits: trit 2 with bit 1 in a one-bit range gives 5.
            // The test on i drops the unused tail of a partial group.
            for (int k = 0; k < 5 && i < count; ++k)
                out[i++] = (tr[k] << r.bits) | m[k];
        }
        else if (r.quints)
        {
            int m[3], q = 0;
            // Three quints have 125 combinations and share 7 bits, split 3, 2, 2 after the plain
            // bits of each value.
            const int qBits[3] = {3, 2, 2};
            int qShift = 0;
            for (int k = 0; k < 3; ++k)
            {
                m[k] = src.Read(pos, r.bits);
                pos += r.bits;
                q |= src.Read(pos, qBits[k]) << qShift;
                pos += qBits[k];
                qShift += qBits[k];
            }
            int qu[3];
            // This pattern marks the case where the first two quints are both 4. For q = 6 the
            // quints are 4, 4, 0.
            if (((q >> 1) & 3) == 3 && ((q >> 5) & 3) == 0)
            {
                const int q0 = q & 1;
                qu[2] = (q0 << 2) | ((((q >> 4) & 1) & ~q0) << 1) | (((q >> 3) & 1) & ~q0);
                qu[1] = qu[0] = 4;
            }
            else
            {
                int c;
                if (((q >> 1) & 3) == 3)
                {
                    qu[2] = 4;
                    c = (((q >> 3) & 3) << 3) | ((~(q >> 5) & 3) << 1) | (q & 1);
                }
                else
                {
                    qu[2] = (q >> 5) & 3;
                    c = q & 0x1F;
                }
                if ((c & 7) == 5)
                {
                    qu[1] = 4;
                    qu[0] = (c >> 3) & 3;
                }
                else
                {
                    qu[1] = (c >> 3) & 3;
                    qu[0] = c & 7;
                }
            }
            for (int k = 0; k < 3 && i < count; ++k)
                out[i++] = (qu[k] << r.bits) | m[k];
        }
        else
        {
            out[i++] = src.Read(pos, r.bits);
            pos += r.bits;
        }
    }
}

// Colour ranges from the smallest to the largest.
const Range kColorRanges[] = {{1, 0, 0}, {0, 1, 0}, {2, 0, 0}, {0, 0, 1}, {1, 1, 0}, {3, 0, 0}, {1, 0, 1},
                              {2, 1, 0}, {4, 0, 0}, {2, 0, 1}, {3, 1, 0}, {5, 0, 0}, {3, 0, 1}, {4, 1, 0},
                              {6, 0, 0}, {4, 0, 1}, {5, 1, 0}, {7, 0, 0}, {5, 0, 1}, {6, 1, 0}, {8, 0, 0}};

// Repeats the bit pattern until it is wide enough, then drops the surplus low bits, so zero stays
// 0 and the largest value becomes all ones. Three bits 101 widened to 8 give 101101101, cut to
// 10110110 = 182. bits must be above 0 or the loop does not end.
int ReplicateBits(int v, int bits, int toBits)
{
    int out = 0, have = 0;
    while (have < toBits)
    {
        out = (out << bits) | v;
        have += bits;
    }
    return out >> (have - toBits);
}

// The unquantised colour value, 0..255.
int UnquantizeColor(Range r, int v)
{
    if (!r.trits && !r.quints)
        return ReplicateBits(v, r.bits, 8);
    // Splits the value into its plain bits m and its trit or quint d, the reverse of how
    // DecodeSequence joined them.
    const int m = v & ((1 << r.bits) - 1), d = v >> r.bits;
    // The lowest bit picks the end of the scale to count from: 0 counts up from 0, 1 counts down
    // from 255. That makes the codes non-monotonic, so they cannot be compared before
    // unquantisation.
    const int a = (m & 1) ? 0x1FF : 0;
    const int b = (m >> 1) & 1, c = (m >> 2) & 1, dd = (m >> 3) & 1, e = (m >> 4) & 1, f = (m >> 5) & 1;
    int B = 0, C = 0;
    if (r.trits)
        switch (r.bits)
        {
        case 1:
            C = 204;
            break;
        case 2:
            C = 93;
            B = (b << 8) | (b << 4) | (b << 2) | (b << 1);
            break;
        case 3:
            C = 44;
            B = (c << 8) | (b << 7) | (c << 3) | (b << 2) | (c << 1) | b;
            break;
        case 4:
            C = 22;
            B = (dd << 8) | (c << 7) | (b << 6) | (dd << 2) | (c << 1) | b;
            break;
        case 5:
            C = 11;
            B = (e << 8) | (dd << 7) | (c << 6) | (b << 5) | (e << 1) | dd;
            break;
        default:
            C = 5;
            B = (f << 8) | (e << 7) | (dd << 6) | (c << 5) | (b << 4) | f;
            break;
        }
    else
        switch (r.bits)
        {
        case 1:
            C = 113;
            break;
        case 2:
            C = 54;
            B = (b << 8) | (b << 3) | (b << 2);
            break;
        case 3:
            C = 26;
            B = (c << 8) | (b << 7) | (c << 2) | (b << 1) | c;
            break;
        case 4:
            C = 13;
            B = (dd << 8) | (c << 7) | (b << 6) | (dd << 1) | c;
            break;
        default:
            C = 6;
            B = (e << 8) | (dd << 7) | (c << 6) | (b << 5) | e;
            break;
        }
    // With one bit and a trit, codes 0 to 5 give 0, 255, 51, 204, 102, 153. Code 5 has d = 2 and m
    // = 1: 408 ^ 511 = 103, 103 >> 2 = 25, and 25 | 128 = 153.
    int t = d * C + B;
    t ^= a;
    return (a & 0x80) | (t >> 2);
}

// The unquantised weight, 0..64.
int UnquantizeWeight(Range r, int v)
{
    int w;
    if (!r.trits && !r.quints)
        w = ReplicateBits(v, r.bits, 6);
    else if (r.bits == 0)
    {
        // With no plain bits there is no mirror bit, so the levels come straight from a table. The
        // top entry is 63 because the last line of the function raises it to 64.
        static const int kTrits[3] = {0, 32, 63}, kQuints[5] = {0, 16, 32, 47, 63};
        w = r.trits ? kTrits[v] : kQuints[v];
    }
    else
    {
        const int m = v & ((1 << r.bits) - 1), d = v >> r.bits;
        const int a = (m & 1) ? 0x7F : 0;
        const int b = (m >> 1) & 1, c = (m >> 2) & 1;
        int B = 0, C;
        if (r.trits)
        {
            if (r.bits == 1)
                C = 50;
            else if (r.bits == 2)
            {
                C = 23;
                B = (b << 6) | (b << 2) | b;
            }
            else
            {
                C = 11;
                B = (c << 6) | (b << 5) | (c << 1) | b;
            }
        }
        else if (r.bits == 1)
            C = 28;
        else
        {
            C = 13;
            B = (b << 6) | (b << 1);
        }
        // The scheme of UnquantizeColor on a 6-bit scale. With one bit and a trit, code 5 gives
        // 100 ^ 127 = 27, then 32 | 6 = 38, and finally 39.
        int t = d * C + B;
        t ^= a;
        w = (a & 0x20) | (t >> 2);
    }
    // Stretches 0..63 to 0..64 by skipping 33, so full weight selects the second endpoint exactly
    // and the blend can divide by 64 with a shift.
    return w > 32 ? w + 1 : w;
}

// Relies on unsigned 32-bit wraparound. The partition patterns are defined by these exact steps,
// so changing or reordering one would assign texels to the wrong endpoints.
uint32_t Hash52(uint32_t p)
{
    p ^= p >> 15;
    p -= p << 17;
    p += p << 7;
    p += p << 4;
    p ^= p >> 5;
    p += p << 16;
    p ^= p >> 7;
    p ^= p >> 3;
    p ^= p << 6;
    p ^= p >> 17;
    return p;
}

// Computes the partition of texel (x, y) instead of looking it up: the hashed seed supplies slopes
// and offsets for up to four linear functions modulo 64, and the largest one wins.
int SelectPartition(int seed, int x, int y, int partitions, bool smallBlock)
{
    if (smallBlock)
    {
        x <<= 1;
        y <<= 1;
    }
    // Gives each partition count its own set of 1024 patterns. The low two seed bits, which choose
    // the shifts below, are unaffected.
    seed += (partitions - 1) * 1024;
    const uint32_t rnum = Hash52(uint32_t(seed));
    int s[8];
    for (int i = 0; i < 8; ++i)
    {
        s[i] = int((rnum >> (4 * i)) & 0xF);
        s[i] *= s[i];
    }
    int sh1, sh2;
    if (seed & 1)
    {
        sh1 = (seed & 2) ? 4 : 5;
        sh2 = partitions == 3 ? 6 : 5;
    }
    else
    {
        sh1 = partitions == 3 ? 6 : 5;
        sh2 = (seed & 2) ? 4 : 5;
    }
    for (int i = 0; i < 8; ++i)
        s[i] >>= (i & 1) ? sh2 : sh1;
    // The z terms vanish for two-dimensional blocks.
    int a = (s[0] * x + s[1] * y + int(rnum >> 14)) & 0x3F;
    int b = (s[2] * x + s[3] * y + int(rnum >> 10)) & 0x3F;
    int c = (s[4] * x + s[5] * y + int(rnum >> 6)) & 0x3F;
    int d = (s[6] * x + s[7] * y + int(rnum >> 2)) & 0x3F;
    // Unused partitions are forced to 0. As ties go to the lowest index, two partitions yield only
    // 0 or 1, and three never yield 3.
    if (partitions < 4)
        d = 0;
    if (partitions < 3)
        c = 0;
    if (a >= b && a >= c && a >= d)
        return 0;
    if (b >= c && b >= d)
        return 1;
    return c >= d ? 2 : 3;
}

struct Endpoints
{
    int e0[4], e1[4];
};

// Moves the top bit of a into b and leaves a as a signed 6-bit offset from -32 to 31. For a = 197
// and b = 64, b becomes 32 | 128 = 160 and a becomes 34 - 64 = -30. Both arguments are changed in
// place.
void BitTransferSigned(int& a, int& b)
{
    b >>= 1;
    b |= a & 0x80;
    a >>= 1;
    a &= 0x3F;
    if (a & 0x20)
        a -= 0x40;
}

// Base plus offset sums can leave the byte range in either direction, so all endpoint components
// are clamped here.
void Set(int* e, int r, int g, int b, int a)
{
    e[0] = std::clamp(r, 0, 255);
    e[1] = std::clamp(g, 0, 255);
    e[2] = std::clamp(b, 0, 255);
    e[3] = std::clamp(a, 0, 255);
}

// Undoes an encoding that stores red and green relative to blue, by averaging each with blue. Blue
// and alpha pass through.
void BlueContract(int* e, int r, int g, int b, int a)
{
    Set(e, (r + b) >> 1, (g + b) >> 1, b, a);
}

// False for the HDR modes, which the LDR profile decodes as errors.
bool DecodeEndpoints(int mode, int* v, Endpoints& out)
{
    switch (mode)
    {
    case 0:
        Set(out.e0, v[0], v[0], v[0], 255);
        Set(out.e1, v[1], v[1], v[1], 255);
        return true;
    case 1:
    {
        // A luminance base with a 6-bit offset: v[0] = 100 and v[1] = 69 give l0 = 25 | 64 = 89
        // and l1 = 89 + 5 = 94.
        const int l0 = (v[0] >> 2) | (v[1] & 0xC0);
        const int l1 = std::min(l0 + (v[1] & 0x3F), 255);
        Set(out.e0, l0, l0, l0, 255);
        Set(out.e1, l1, l1, l1, 255);
        return true;
    }
    case 4:
        Set(out.e0, v[0], v[0], v[0], v[2]);
        Set(out.e1, v[1], v[1], v[1], v[3]);
        return true;
    case 5:
        // The offset is the first argument and the base the second, so v[0] ends up as the base
        // and v[1] as the signed offset.
        BitTransferSigned(v[1], v[0]);
        BitTransferSigned(v[3], v[2]);
        Set(out.e0, v[0], v[0], v[0], v[2]);
        Set(out.e1, v[0] + v[1], v[0] + v[1], v[0] + v[1], v[2] + v[3]);
        return true;
    case 6:
        // The first endpoint is the second scaled by v[3] / 256, so one colour and a factor
        // describe both.
        Set(out.e0, (v[0] * v[3]) >> 8, (v[1] * v[3]) >> 8, (v[2] * v[3]) >> 8, 255);
        Set(out.e1, v[0], v[1], v[2], 255);
        return true;
    case 8:
    case 12:
    {
        const int a0 = mode == 12 ? v[6] : 255, a1 = mode == 12 ? v[7] : 255;
        // The order of the two colours carries one extra bit of information: if the second sums
        // lower than the first, the pair is blue-contracted. The endpoints, alphas included, are
        // swapped in that case to match the weights.
        if (v[1] + v[3] + v[5] >= v[0] + v[2] + v[4])
        {
            Set(out.e0, v[0], v[2], v[4], a0);
            Set(out.e1, v[1], v[3], v[5], a1);
        }
        else
        {
            BlueContract(out.e0, v[1], v[3], v[5], a1);
            BlueContract(out.e1, v[0], v[2], v[4], a0);
        }
        return true;
    }
    case 9:
    case 13:
    {
        BitTransferSigned(v[1], v[0]);
        BitTransferSigned(v[3], v[2]);
        BitTransferSigned(v[5], v[4]);
        int a0 = 255, a1 = 255;
        if (mode == 13)
        {
            BitTransferSigned(v[7], v[6]);
            a0 = v[6];
            a1 = v[6] + v[7];
        }
        // Here the sign of the summed offsets plays the part that the endpoint order plays in
        // modes 8 and 12. It must be tested after the bit transfers, which produce the signed
        // offsets.
        if (v[1] + v[3] + v[5] >= 0)
        {
            Set(out.e0, v[0], v[2], v[4], a0);
            Set(out.e1, v[0] + v[1], v[2] + v[3], v[4] + v[5], a1);
        }
        else
        {
            BlueContract(out.e0, v[0] + v[1], v[2] + v[3], v[4] + v[5], a1);
            BlueContract(out.e1, v[0], v[2], v[4], a0);
        }
        return true;
    }
    case 10:
        Set(out.e0, (v[0] * v[3]) >> 8, (v[1] * v[3]) >> 8, (v[2] * v[3]) >> 8, v[4]);
        Set(out.e1, v[0], v[1], v[2], v[5]);
        return true;
    default:
        return false;
    }
}

void FillError(int count, uint8_t* rgba)
{
    for (int i = 0; i < count; ++i)
    {
        rgba[i * 4 + 0] = 255;
        rgba[i * 4 + 1] = 0;
        rgba[i * 4 + 2] = 255;
        rgba[i * 4 + 3] = 255;
    }
}

// The weight grid size, range and plane count from the 11 mode bits; false for reserved modes.
bool DecodeBlockMode(int mode, int& gridW, int& gridH, Range& range, bool& dualPlane)
{
    int r, a = (mode >> 5) & 3, b;
    bool high = (mode >> 9) & 1;
    dualPlane = (mode >> 10) & 1;
    if (mode & 3)
    {
        // The range index r is scattered over the mode: bit 4 is its lowest bit and bits 0 and 1
        // are the upper two. As mode & 3 is not zero here, r is at least 2.
        r = ((mode >> 4) & 1) | ((mode & 3) << 1);
        b = (mode >> 7) & 3;
        switch ((mode >> 2) & 3)
        {
        case 0:
            gridW = b + 4;
            gridH = a + 2;
            break;
        case 1:
            gridW = b + 8;
            gridH = a + 2;
            break;
        case 2:
            gridW = a + 2;
            gridH = b + 8;
            break;
        default:
            // In this layout bit 8 selects between two grid shapes, which leaves only one bit for
            // b.
            b &= 1;
            if (mode & 0x100)
            {
                gridW = b + 2;
                gridH = a + 2;
            }
            else
            {
                gridW = a + 2;
                gridH = b + 6;
            }
            break;
        }
    }
    else
    {
        r = ((mode >> 4) & 1) | (((mode >> 2) & 3) << 1);
        // Rejecting zero also keeps r at 2 or more, which the table lookup at the end needs.
        if (((mode >> 2) & 3) == 0)
            return false;
        b = (mode >> 9) & 3;
        switch ((mode >> 7) & 3)
        {
        case 0:
            gridW = 12;
            gridH = a + 2;
            break;
        case 1:
            gridW = a + 2;
            gridH = 12;
            break;
        case 2:
            gridW = a + 6;
            gridH = b + 6;
            // In this layout bits 9 and 10 hold the grid height, so they cannot also mean high
            // precision and dual plane.
            dualPlane = high = false;
            break;
        default:
            if ((mode >> 5) & 2) // bit 6: reserved
                return false;
            gridW = (mode & 0x20) ? 10 : 6;
            gridH = (mode & 0x20) ? 6 : 10;
            break;
        }
    }
    static const Range kWeightRanges[2][6] = {
        {{1, 0, 0}, {0, 1, 0}, {2, 0, 0}, {0, 0, 1}, {1, 1, 0}, {3, 0, 0}},
        {{1, 0, 1}, {2, 1, 0}, {4, 0, 0}, {2, 0, 1}, {3, 1, 0}, {5, 0, 0}}};
    // r runs from 2 to 7, giving columns 0 to 5; high selects the row with the finer ranges.
    range = kWeightRanges[high][r - 2];
    return true;
}

// Fills the whole block with one colour. The extent coordinates are only checked for validity: all
// ones means no extent is given, otherwise each low bound must be below its high bound.
bool DecodeVoidExtent(const Bits128& block, int texels, uint8_t* rgba)
{
    if (block.Read(9, 1))
        return false; // an HDR constant
    const int sLow = block.Read(12, 13), sHigh = block.Read(25, 13);
    const int tLow = block.Read(38, 13), tHigh = block.Read(51, 13);
    const bool allOnes = sLow == 0x1FFF && sHigh == 0x1FFF && tLow == 0x1FFF && tHigh == 0x1FFF;
    if (!allOnes && (sLow >= sHigh || tLow >= tHigh))
        return false;
    uint8_t colour[4];
    // The constant colour has four 16-bit channels from bit 64 up; the top byte of each is kept.
    for (int c = 0; c < 4; ++c)
        colour[c] = uint8_t(block.Read(64 + 16 * c, 16) >> 8);
    for (int i = 0; i < texels; ++i)
        std::memcpy(rgba + i * 4, colour, 4);
    return true;
}

// Works inward from both ends of the block: header and colour values grow up from bit 0, weights
// grow down from bit 127. The weight size must be known first, because the colour values have no
// stored range and take whatever fits in the gap. On failure rgba may be left unwritten, and
// DecodeASTCBlock then fills it.
ASTCBlockResult DecodeBlock(const Bits128& block, int blockW, int blockH, uint8_t* rgba)
{
    const int texels = blockW * blockH;
    const int mode = block.Read(0, 11);
    // Tested before DecodeBlockMode, which rejects this pattern as reserved.
    if ((mode & 0x1FF) == 0x1FC)
        return DecodeVoidExtent(block, texels, rgba) ? kASTCBlockDecoded : kASTCBlockError;

    int gridW, gridH;
    Range weightRange;
    bool dualPlane;
    if (!DecodeBlockMode(mode, gridW, gridH, weightRange, dualPlane))
        return kASTCBlockError;
    const int planes = dualPlane ? 2 : 1;
    const int weightCount = gridW * gridH * planes;
    const int weightBits = SequenceBits(weightRange, weightCount);
    // The grid may be coarser than the block but not finer. The limit of 64 weights also bounds
    // the weights array.
    if (gridW > blockW || gridH > blockH || weightCount > 64 || weightBits < 24 || weightBits > 96)
        return kASTCBlockError;
    const int partitions = block.Read(11, 2) + 1;
    if (partitions == 4 && dualPlane)
        return kASTCBlockError;

    int modes[4];
    // belowWeights is the lowest bit already claimed from the top. Each optional field moves it
    // down, so the extra mode bits must be taken before the plane selector.
    int colourStart, belowWeights = 128 - weightBits;
    int seed = 0;
    if (partitions == 1)
    {
        modes[0] = block.Read(13, 4);
        colourStart = 17;
    }
    else
    {
        seed = block.Read(13, 10);
        colourStart = 29;
        int encoded = block.Read(23, 6);
        // A zero selector means that all partitions share the mode in the upper four bits.
        if ((encoded & 3) == 0)
            for (int p = 0; p < partitions; ++p)
                modes[p] = encoded >> 2;
        else
        {
            // The full field needs 2 + 3 * partitions bits and 6 are in the header, so 2, 5 or 8
            // more sit just below the weights.
            const int extraBits = 3 * partitions - 4;
            belowWeights -= extraBits;
            encoded |= block.Read(belowWeights, extraBits) << 6;
            const int baseClass = (encoded & 3) - 1;
            encoded >>= 2;
            // Each partition has one bit that raises the base class, and after those bits come two
            // mode bits each. With two partitions, selector 2 gives base class 1; class bits 0 and
            // 1 with zero mode bits yield modes 4 and 8.
            for (int p = 0; p < partitions; ++p)
                modes[p] =
                    ((baseClass + ((encoded >> p) & 1)) << 2) | ((encoded >> (partitions + 2 * p)) & 3);
        }
    }
    int plane2Component = -1;
    if (dualPlane)
    {
        belowWeights -= 2;
        plane2Component = block.Read(belowWeights, 2);
    }

    int valueCount = 0;
    // The class, mode >> 2, sets the number of value pairs: modes 4 and 8 take 4 and 6 values, 10
    // in total.
    for (int p = 0; p < partitions; ++p)
        valueCount += ((modes[p] >> 2) + 1) * 2;
    const int colourBits = belowWeights - colourStart;
    // The minimum is the size of the six-level range: 8 values need 8 + 13 = 21 bits, and (104 +
    // 4) / 5 is also 21. The limit of 18 matches the values array.
    if (valueCount > 18 || colourBits < (13 * valueCount + 4) / 5)
        return kASTCBlockError;
    int colourRange = -1;
    // Searches from the finest range down. The encoder stores no range, so the decoder must settle
    // on the same one from the space alone.
    for (int i = int(sizeof(kColorRanges) / sizeof(kColorRanges[0])) - 1; i >= 0; --i)
        if (SequenceBits(kColorRanges[i], valueCount) <= colourBits)
        {
            colourRange = i;
            break;
        }
    if (colourRange < 4) // below the six-level range
        return kASTCBlockError;

    int values[18];
    DecodeSequence(block, colourStart, kColorRanges[colourRange], valueCount, values);
    Endpoints endpoints[4];
    // Partitions lie one after another in values; at marks where each one starts and must advance
    // by that partition's own count.
    for (int p = 0, at = 0; p < partitions; ++p)
    {
        int v[8];
        const int n = ((modes[p] >> 2) + 1) * 2;
        for (int k = 0; k < n; ++k)
            v[k] = UnquantizeColor(kColorRanges[colourRange], values[at + k]);
        at += n;
        if (!DecodeEndpoints(modes[p], v, endpoints[p]))
            return kASTCBlockHDR;
    }

    // Weights are stored from the top bit down.
    Bits128 reversed;
    // Bit i of reversed is bit 127 - i of the block, reached by reversing the byte order and the
    // bits within each byte. The weights can then be read upward from bit 0.
    for (int i = 0; i < 16; ++i)
    {
        uint8_t b = block.bytes[15 - i], r = 0;
        for (int k = 0; k < 8; ++k)
            r |= uint8_t(((b >> k) & 1) << (7 - k));
        reversed.bytes[i] = r;
    }
    int weights[64 + 32] = {};
    DecodeSequence(reversed, 0, weightRange, weightCount, weights);
    for (int i = 0; i < weightCount; ++i)
        weights[i] = UnquantizeWeight(weightRange, weights[i]);

    // Scale factors that map the last texel to about 1024. In a block 8 wide ds is 1028 / 7 = 146.
    const int ds = (1024 + blockW / 2) / (blockW - 1), dt = (1024 + blockH / 2) / (blockH - 1);
    const bool smallBlock = texels < 31;
    for (int t = 0; t < blockH; ++t)
        for (int s = 0; s < blockW; ++s)
        {
            // Grid positions with four fraction bits. With ds = 146 and a grid 4 wide, s = 3 gives
            // 1346 >> 6 = 21, column 1 and fraction 5; s = 7 gives 48, exactly column 3.
            const int gs = (ds * s * (gridW - 1) + 32) >> 6, gt = (dt * t * (gridH - 1) + 32) >> 6;
            const int js = gs >> 4, fs = gs & 0xF, jt = gt >> 4, ft = gt & 0xF;
            // The four bilinear factors add up to 16, which the + 8 and >> 4 below divide out with
            // rounding.
            const int w11 = (fs * ft + 8) >> 4, w10 = ft - w11, w01 = fs - w11, w00 = 16 - fs - ft + w11;
            int texelWeight[2];
            for (int plane = 0; plane < planes; ++plane)
            {
                auto at = [&](int gx, int gy)
                {
                    if (gx >= gridW || gy >= gridH)
                        return 0; // only reached with a zero factor
                    // With two planes the weights of one grid point are stored side by side, hence
                    // the stride of planes.
                    return weights[(gy * gridW + gx) * planes + plane];
                };
                texelWeight[plane] = (at(js, jt) * w00 + at(js + 1, jt) * w01 + at(js, jt + 1) * w10 +
                                      at(js + 1, jt + 1) * w11 + 8) >>
                                     4;
            }
            const int p = partitions > 1 ? SelectPartition(seed, s, t, partitions, smallBlock) : 0;
            uint8_t* out = rgba + (t * blockW + s) * 4;
            for (int c = 0; c < 4; ++c)
            {
                // Without a second plane plane2Component is -1, which matches no channel, so all
                // four use the first weight.
                const int w = texelWeight[c == plane2Component ? 1 : 0];
                // Multiplying by 257 widens 0..255 to 0..65535 before blending. Endpoints 0 and
                // 255 at weight 32 give 32768, and its top byte is 128.
                const int c0 = endpoints[p].e0[c] * 257, c1 = endpoints[p].e1[c] * 257;
                out[c] = uint8_t(((c0 * (64 - w) + c1 * w + 32) >> 6) >> 8);
            }
        }
    return kASTCBlockDecoded;
}
} // namespace

ASTCBlockResult DecodeASTCBlock(const uint8_t* block, int blockWidth, int blockHeight, uint8_t* rgba)
{
    Bits128 bits;
    std::memcpy(bits.bytes, block, 16);
    const ASTCBlockResult result = DecodeBlock(bits, blockWidth, blockHeight, rgba);
    // Overwrites every texel on any failure, so the caller gets a fully written block whatever the
    // result code.
    if (result != kASTCBlockDecoded)
        FillError(blockWidth * blockHeight, rgba);
    return result;
}
