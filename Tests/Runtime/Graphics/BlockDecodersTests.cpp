// The CPU block decoders: DXT and BC4/BC5 against an independent encoder and decoder (libsquish) on
// a varied image, ETC and EAC against blocks whose pixels follow from the format's definition, and
// short data refused.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include <gtest/gtest.h>
#include <squish.h>

#include "Runtime/Graphics/ImageDecoders/BlockDecoders.h"

namespace
{
// 12 x 8 RGBA with gradients, edges and varying alpha: every block mode gets used.
std::vector<uint8_t> TestImage(int width, int height)
{
    std::vector<uint8_t> rgba(size_t(width) * size_t(height) * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            uint8_t* p = &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
            p[0] = uint8_t(x * 255 / (width - 1));
            p[1] = uint8_t((x + y) % 3 == 0 ? 250 : y * 30);
            p[2] = uint8_t(((x / 4) ^ (y / 4)) & 1 ? 40 : 200);
            p[3] = uint8_t(x < 4 ? 255 : (x * 20 + y * 7) & 255);
        }
    return rgba;
}

// ETC words are big-endian.
std::vector<uint8_t> BE(uint64_t word)
{
    std::vector<uint8_t> out(8);
    for (int i = 0; i < 8; ++i)
        out[size_t(i)] = uint8_t(word >> (56 - 8 * i));
    return out;
}

const uint8_t* Px(const uint8_t* rgba, int x, int y)
{
    return rgba + (y * 4 + x) * 4;
}
} // namespace

TEST(BlockDecoders, DXTAndBCMatchAnIndependentDecoder)
{
    const struct
    {
        int format;
        int flags;
    } cases[] = {{10, squish::kDxt1},
                 {11, squish::kDxt3},
                 {12, squish::kDxt5},
                 {26, squish::kBc4},
                 {27, squish::kBc5}};
    const int width = 12, height = 8;
    const std::vector<uint8_t> image = TestImage(width, height);
    for (const auto& c : cases)
    {
        std::vector<uint8_t> blocks(size_t(squish::GetStorageRequirements(width, height, c.flags)));
        squish::CompressImage(image.data(), width, height, blocks.data(), c.flags);
        std::vector<uint8_t> ours(image.size());
        ASSERT_TRUE(
            DecompressTextureLevel(c.format, blocks.data(), blocks.size(), width, height, ours.data()));
        std::vector<uint8_t> expected(image.size());
        if (c.format <= 12)
            squish::DecompressImage(expected.data(), width, height, blocks.data(), c.flags);
        else
        {
            // This libsquish decodes BC4/BC5 wrongly; a BC4 block is a DXT5 alpha block, so its DXT5
            // decoder gives each channel.
            const int channels = c.format == 26 ? 1 : 2;
            for (int b = 0; b < (width / 4) * (height / 4); ++b)
                for (int ch = 0; ch < channels; ++ch)
                {
                    uint8_t dxt5[16] = {}, decoded[64];
                    std::copy_n(&blocks[size_t(b * 8 * channels + ch * 8)], 8, dxt5);
                    squish::Decompress(decoded, dxt5, squish::kDxt5);
                    const int bx = b % (width / 4), by = b / (width / 4);
                    for (int i = 0; i < 16; ++i)
                    {
                        uint8_t* p = &expected[(size_t(by * 4 + i / 4) * width + size_t(bx * 4 + i % 4)) * 4];
                        p[ch] = decoded[i * 4 + 3];
                        if (ch == 0)
                            p[1] = p[2] = 0, p[3] = 255;
                    }
                }
        }
        int mismatches = 0;
        for (size_t i = 0; i < ours.size(); ++i)
            mismatches += ours[i] != expected[i];
        EXPECT_EQ(mismatches, 0) << "format " << c.format;
        // And the decoded red is near the source's (block compression error only; DXT1 turns its
        // translucent pixels into transparent black).
        if (c.format == 10)
            continue;
        int worst = 0;
        for (size_t i = 0; i < ours.size(); i += 4)
            worst = std::max(worst, std::abs(int(ours[i]) - int(image[i])));
        EXPECT_LT(worst, 48) << "format " << c.format;
    }
}

TEST(BlockDecoders, DXT1ThreeColourBlockHasTransparentBlack)
{
    // c0 <= c1: the third colour is the midpoint and index 3 is transparent black.
    const uint8_t block[8] = {0x00, 0x00, 0xFF, 0xFF, 0b11100100, 0, 0, 0};
    uint8_t rgba[64];
    DecodeDXT1Block(block, rgba);
    EXPECT_EQ(rgba[0], 0);        // index 0: black
    EXPECT_EQ(rgba[4], 255);      // index 1: white
    EXPECT_EQ(rgba[8], 127);      // index 2: midpoint
    EXPECT_EQ(rgba[12 + 3], 0);   // index 3: transparent
    EXPECT_EQ(rgba[16 + 3], 255); // second row, index 0: opaque
}

TEST(BlockDecoders, ETCModesFollowTheirDefinitions)
{
    uint8_t rgba[64];
    // ETC1 individual mode: sub-block colours 0x8 and 0x4 (x 17), tables 0 and 7, flip off; every
    // pixel index 0 (modifier +2 / +47).
    const uint64_t individual = (uint64_t(0x84) << 56) | (uint64_t(0x84) << 48) | (uint64_t(0x84) << 40) |
                                (uint64_t(0) << 37) | (uint64_t(7) << 34);
    DecodeETC1Block(BE(individual).data(), rgba);
    EXPECT_EQ(Px(rgba, 0, 0)[0], 0x88 + 2);
    EXPECT_EQ(Px(rgba, 3, 3)[1], 0x44 + 47);
    // Differential mode with flip: base 16 (5 bits) and delta -1; pixel (1, 2) has index 3 (msb and
    // lsb set): the largest negative modifier of table 1 (-17).
    const int i = 1 * 4 + 2;
    const uint64_t diff = (uint64_t((16 << 3) | 7) << 56) | (uint64_t((16 << 3) | 7) << 48) |
                          (uint64_t((16 << 3) | 7) << 40) | (uint64_t(1) << 37) | (uint64_t(1) << 34) |
                          (uint64_t(1) << 33) | (uint64_t(1) << 32) | (uint64_t(1) << (16 + i)) |
                          (uint64_t(1) << i);
    DecodeETC1Block(BE(diff).data(), rgba);
    const int lower = (15 << 3) | (15 >> 2); // 16 - 1 extended: the bottom half under flip
    EXPECT_EQ(Px(rgba, 1, 2)[0], lower - 17);
    EXPECT_EQ(Px(rgba, 0, 0)[0], ((16 << 3) | (16 >> 2)) + 5);

    // ETC2 planar mode (blue overflows): origin, horizontal and vertical colours; opaque.
    // R: RO=63 (0xFF), RH=0, RV=0 -> pixel (0,0) is 255, (3,0) is (3*(0-255)+4*255+2)>>2 = 64.
    uint64_t planar = (uint64_t(63) << 57) | (uint64_t(1) << 33);
    // B: force the differential blue sum out of range: base 31 (bits 47..43) with delta +1 (42..40).
    planar |= (uint64_t(31) << 43) | (uint64_t(1) << 40);
    DecodeETC2Block(BE(planar).data(), rgba, false);
    EXPECT_EQ(Px(rgba, 0, 0)[0], 255);
    EXPECT_EQ(Px(rgba, 3, 0)[0], 64);
    EXPECT_EQ(Px(rgba, 2, 2)[3], 255);

    // Punch-through: opaque bit clear, index 2 is transparent black.
    const int j = 0;
    const uint64_t punch = (uint64_t(16 << 3) << 56) | (uint64_t(16 << 3) << 48) | (uint64_t(16 << 3) << 40) |
                           (uint64_t(1) << (16 + j));
    DecodeETC2Block(BE(punch).data(), rgba, true);
    EXPECT_EQ(Px(rgba, 0, 0)[3], 0);
    EXPECT_EQ(Px(rgba, 1, 0)[3], 255);
    EXPECT_EQ(Px(rgba, 1, 0)[0], (16 << 3) | (16 >> 2)); // index 0 has no modifier without opacity
}

TEST(BlockDecoders, EACAndETC2AlphaFollowTheirTables)
{
    uint8_t rgba[64] = {};
    // Base 128, multiplier 2, table 13 ({-1,-2,-3,-10,0,1,2,9}); pixel 0 index 7 (+9), others 0 (-1).
    const uint64_t alpha =
        (uint64_t(128) << 56) | (uint64_t(2) << 52) | (uint64_t(13) << 48) | (uint64_t(7) << 45);
    std::vector<uint8_t> block = BE(alpha);
    const std::vector<uint8_t> colour = BE(0);
    block.insert(block.end(), colour.begin(), colour.end());
    DecodeETC2RGBA8Block(block.data(), rgba);
    EXPECT_EQ(Px(rgba, 0, 0)[3], 128 + 18);
    EXPECT_EQ(Px(rgba, 1, 0)[3], 128 - 2);
    DecodeEACBlock(block.data(), rgba, 0, false);
    EXPECT_EQ(Px(rgba, 0, 0)[0], (128 * 8 + 4 + 9 * 2 * 8) * 255 / 2047);
}

TEST(BlockDecoders, ShortDataAndUnknownFormatsAreRefused)
{
    std::vector<uint8_t> out(8 * 8 * 4);
    std::vector<uint8_t> blocks(4 * 8 - 1);
    EXPECT_FALSE(DecompressTextureLevel(10, blocks.data(), blocks.size(), 8, 8, out.data()));
    blocks.resize(4 * 8);
    EXPECT_TRUE(DecompressTextureLevel(10, blocks.data(), blocks.size(), 8, 8, out.data()));
    EXPECT_TRUE(DecompressTextureLevel(10, blocks.data(), blocks.size(), 5, 5, out.data())); // partial blocks
    EXPECT_FALSE(DecompressTextureLevel(4, blocks.data(), blocks.size(), 8, 8, out.data()));
    EXPECT_FALSE(DecompressTextureLevel(10, blocks.data(), blocks.size(), 0, 8, out.data()));
    // Block counts in 64 bits: a huge level is refused, not wrapped into a small one.
    EXPECT_FALSE(
        DecompressTextureLevel(10, blocks.data(), blocks.size(), 0x40000000, 0x40000000, out.data()));
    EXPECT_FALSE(CanDecompressTextureFormat(24)); // BC6H: no decoder
    // PVRTC's Morton order needs power-of-two block counts.
    blocks.assign(3 * 2 * 8, 0);
    EXPECT_FALSE(DecompressTextureLevel(32, blocks.data(), blocks.size(), 12, 8, out.data()));
}

namespace
{
std::vector<uint8_t> LE(std::initializer_list<uint32_t> words)
{
    std::vector<uint8_t> out;
    for (uint32_t w : words)
        for (int i = 0; i < 4; ++i)
            out.push_back(uint8_t(w >> (8 * i)));
    return out;
}
} // namespace

TEST(BlockDecoders, ATCPalettesFollowTheModeBit)
{
    // c0 = 555 (31, 0, 0) red, c1 = 565 (0, 0, 31) blue; texel i uses index i % 4.
    const uint32_t indices = 0xE4E4E4E4; // 0, 1, 2, 3 along each row
    uint8_t rgba[64];
    const std::vector<uint8_t> interpolated = LE({(31u << 10) | (31u << 16), indices});
    DecodeATCBlock(interpolated.data(), rgba);
    const uint8_t expectedInterpolated[4][3] = {{255, 0, 0}, {159, 0, 95}, {95, 0, 159}, {0, 0, 255}};
    for (int i = 0; i < 4; ++i)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(rgba[i * 4 + c], expectedInterpolated[i][c]) << i << " " << c;
    // Mode bit set: black, c0 - c1 / 4, c0, c1; here c0 grey 16 (132), c1 565 grey (66, 65, 66).
    const uint32_t c0 = 0x8000u | (16u << 10) | (16u << 5) | 16u, c1 = (8u << 11) | (16u << 5) | 8u;
    const std::vector<uint8_t> black = LE({c0 | (c1 << 16), indices});
    DecodeATCBlock(black.data(), rgba);
    EXPECT_EQ(Px(rgba, 0, 0)[0], 0);
    EXPECT_EQ(Px(rgba, 1, 0)[0], 132 - 66 / 4);
    EXPECT_EQ(Px(rgba, 1, 0)[1], 132 - 65 / 4);
    EXPECT_EQ(Px(rgba, 2, 0)[2], 132);
    EXPECT_EQ(Px(rgba, 3, 0)[1], 65);
    // RGBA: the alpha block in front, endpoints 200 and 100, every index 1 (the second endpoint).
    std::vector<uint8_t> withAlpha = {200, 100, 0x49, 0x92, 0x24, 0x49, 0x92, 0x24};
    for (uint8_t b : interpolated)
        withAlpha.push_back(b);
    DecodeATCRGBABlock(withAlpha.data(), rgba);
    EXPECT_EQ(Px(rgba, 0, 0)[3], 100);
    EXPECT_EQ(Px(rgba, 3, 3)[3], 100);
    EXPECT_EQ(Px(rgba, 3, 3)[2], 255);
}

TEST(BlockDecoders, PVRTCSolidColoursAndTwoColourBlends)
{
    // Every block the same: colour A opaque 555 (31, 0, 0) red with 4-bit blue 0, colour B opaque
    // 555 (0, 0, 31) blue. Bilinear upscaling of equal blocks changes nothing, so each texel is
    // red and blue blended by its modulation.
    const uint32_t colours = 0x80000000u | (31u << 16) | 0x8000u | (31u << 10);
    uint8_t rgba[16 * 16 * 4];
    {
        // 4 bpp, 16 x 16 (4 x 4 blocks); modulation codes 0..3 along each row: 0, 3, 5, 8 eighths.
        std::vector<uint8_t> data;
        for (int b = 0; b < 16; ++b)
            for (uint8_t byte : LE({0xE4E4E4E4, colours}))
                data.push_back(byte);
        ASSERT_TRUE(DecompressTextureLevel(33, data.data(), data.size(), 16, 16, rgba));
        const int eighths[4] = {0, 3, 5, 8};
        for (int x = 0; x < 16; ++x)
        {
            const uint8_t* p = &rgba[(5 * 16 + x) * 4];
            EXPECT_EQ(p[0], 255 * (8 - eighths[x % 4]) / 8) << x;
            EXPECT_EQ(p[2], 255 * eighths[x % 4] / 8) << x;
            EXPECT_EQ(p[3], 255);
        }
        // Punch-through mode (bit 0 of the colours): code 2 is half way and transparent.
        for (size_t b = 0; b < data.size(); b += 8)
            data[b + 4] |= 1;
        ASSERT_TRUE(DecompressTextureLevel(33, data.data(), data.size(), 16, 16, rgba));
        EXPECT_EQ(rgba[(2 * 16 + 2) * 4 + 3], 0);
        EXPECT_EQ(rgba[(2 * 16 + 2) * 4 + 0], 255 * 4 / 8);
        EXPECT_EQ(rgba[(2 * 16 + 1) * 4 + 0], 255 * 4 / 8);
        EXPECT_EQ(rgba[(2 * 16 + 1) * 4 + 3], 255);
        // The colour-only form keeps alpha opaque.
        ASSERT_TRUE(DecompressTextureLevel(32, data.data(), data.size(), 16, 16, rgba));
        EXPECT_EQ(rgba[(2 * 16 + 2) * 4 + 3], 255);
    }
    {
        // 2 bpp, 16 x 8 (2 x 2 blocks of 8 x 4): one bit per texel, set on odd columns.
        std::vector<uint8_t> data;
        for (int b = 0; b < 4; ++b)
            for (uint8_t byte : LE({0xAAAAAAAA, colours}))
                data.push_back(byte);
        ASSERT_TRUE(DecompressTextureLevel(31, data.data(), data.size(), 16, 8, rgba));
        for (int x = 0; x < 16; ++x)
            EXPECT_EQ(rgba[(3 * 16 + x) * 4 + 2], x % 2 ? 255 : 0) << x;
        // Interpolated mode: 2-bit values on the checkerboard (all 3: fully B), the texels between
        // filled from their neighbours (bits 0 and 20 set: vertically), here all B too.
        for (size_t b = 0; b < data.size(); b += 8)
        {
            data[b + 4] |= 1;
            data[b] = data[b + 1] = data[b + 2] = data[b + 3] = 0xFF;
        }
        ASSERT_TRUE(DecompressTextureLevel(31, data.data(), data.size(), 16, 8, rgba));
        for (int x = 0; x < 16; ++x)
            EXPECT_EQ(rgba[(1 * 16 + x) * 4 + 2], 255) << x;
    }
    {
        // A two-colour gradient from the upscaling: 2 x 2 blocks of 4 bpp, the left column's colour
        // A black, the right one's white (blocks in Morton order: (0,0), (0,1), (1,0), (1,1)).
        // Colours sit at block centres and wrap around the edges.
        const uint32_t black = 0x8000u, white = 0x8000u | (31u << 10) | (31u << 5) | (15u << 1);
        const std::vector<uint8_t> data = LE({0, black, 0, black, 0, white, 0, white});
        ASSERT_TRUE(DecompressTextureLevel(33, data.data(), data.size(), 8, 8, rgba));
        const int expected[8] = {127, 63, 0, 63, 127, 191, 255, 191};
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                EXPECT_EQ(rgba[(y * 8 + x) * 4 + 1], expected[x]) << x << "," << y;
    }
    // A translucent colour A (ARGB 3443): alpha 3 bits doubled into 4, then to 8 bits.
    const uint32_t translucent = (4u << 12) | (15u << 8) | (15u << 4) | (7u << 1);
    std::vector<uint8_t> data;
    for (int b = 0; b < 4; ++b)
        for (uint8_t byte : LE({0, translucent}))
            data.push_back(byte);
    ASSERT_TRUE(DecompressTextureLevel(33, data.data(), data.size(), 8, 8, rgba));
    EXPECT_EQ(rgba[3], 8 * 17);
    EXPECT_EQ(rgba[0], 255);
    // Small levels still hold 2 x 2 blocks.
    EXPECT_FALSE(DecompressTextureLevel(33, data.data(), 3 * 8, 1, 1, rgba));
    EXPECT_TRUE(DecompressTextureLevel(33, data.data(), data.size(), 1, 1, rgba));
}
