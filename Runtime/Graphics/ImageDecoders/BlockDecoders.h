#pragma once
// CPU decoders for the block-compressed formats, for devices that cannot sample them: each decodes
// whole levels into RGBA32. One- and two-channel formats fill red (and green) with alpha 255.
#include <cstddef>
#include <cstdint>

// Decodes one 4 x 4 block into 64 bytes of RGBA32 (rows top to bottom).
void DecodeDXT1Block(const uint8_t* block, uint8_t* rgba);
void DecodeDXT3Block(const uint8_t* block, uint8_t* rgba);
void DecodeDXT5Block(const uint8_t* block, uint8_t* rgba);
void DecodeBC4Block(const uint8_t* block, uint8_t* rgba);
void DecodeBC5Block(const uint8_t* block, uint8_t* rgba);
void DecodeETC1Block(const uint8_t* block, uint8_t* rgba);
// ETC2 colour: the ETC1 modes plus T, H and planar; `punchThrough` reads bit 33 as the opaque flag.
void DecodeETC2Block(const uint8_t* block, uint8_t* rgba, bool punchThrough);
void DecodeETC2RGBA8Block(const uint8_t* block, uint8_t* rgba);
void DecodeEACBlock(const uint8_t* block, uint8_t* rgba, int channel, bool isSigned);
// ATC RGB, and ATC RGBA with interpolated alpha.
void DecodeATCBlock(const uint8_t* block, uint8_t* rgba);
void DecodeATCRGBABlock(const uint8_t* block, uint8_t* rgba);
// PVRTC decodes whole levels (texels blend neighbouring blocks): 4 x 4 blocks at 4 bpp, 8 x 4 at
// 2 bpp, at least 2 x 2 blocks, power-of-two block counts. False for short data or other counts.
bool DecodePVRTCLevel(const uint8_t* src, size_t srcSize, int width, int height, bool twoBpp, uint8_t* rgba);
// ASTC LDR: one 128-bit block of blockWidth x blockHeight texels (4 to 12 each). Blocks the LDR
// profile refuses decode to magenta: invalid encodings, and blocks with HDR endpoints (told apart
// because decoders that also handle HDR draw those).
enum ASTCBlockResult
{
    kASTCBlockDecoded,
    kASTCBlockError,
    kASTCBlockHDR,
};
ASTCBlockResult DecodeASTCBlock(const uint8_t* block, int blockWidth, int blockHeight, uint8_t* rgba);

// True for the formats the decoders handle.
bool CanDecompressTextureFormat(int format);
// Decodes a width x height level of `format` into `rgba` (width * height * 4 bytes). False when the
// format has no decoder, the size is not positive, or `srcSize` holds fewer blocks than the level needs.
bool DecompressTextureLevel(int format, const uint8_t* src, size_t srcSize, int width, int height,
                            uint8_t* rgba);
