#pragma once
// Sizes of the engine's texture formats, in 64-bit arithmetic so that sizes from files cannot wrap.
#include <cstdint>

// Bytes per pixel of an uncompressed format; 0 for block formats and unknown values.
uint32_t GetTextureFormatPixelBytes(int format);
// Bytes of one block of a block format this player can size; 0 otherwise.
uint32_t GetTextureFormatBlockBytes(int format);
// Texels of one block: 4 x 4, PVRTC 2 bpp 8 x 4, ASTC 4 x 4 to 12 x 12.
void GetTextureFormatBlockSize(int format, int& width, int& height);
// What a side of the device's texture is rounded up to: 4 for the 4 x 4 block formats, else 1.
int GetTextureFormatSizeMultiple(int format);
bool IsKnownTextureFormat(int format);
bool IsCompressedTextureFormat(int format);
// Bytes of one level; 0 for an unknown format.
uint64_t ComputeTextureLevelSize(int format, int width, int height);
// Bytes of mipCount levels from width x height down, each side halved and at least 1.
uint64_t ComputeTextureImageSize(int format, int width, int height, int mipCount);
// The full chain for the larger side: log2 + 1.
int ComputeFullMipCount(int width, int height);
// The console line for a compressed format the device cannot sample.
const char* GetDecompressWarning(int format);
