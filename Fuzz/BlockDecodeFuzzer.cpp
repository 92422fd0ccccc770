// The CPU block decoders on any bytes: a format and a size from the first bytes, the rest as block
// data. Decoding must refuse data too short for the size and never read or write outside.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Runtime/Graphics/ImageDecoders/BlockDecoders.h"
#include "Runtime/Graphics/TextureFormatInfo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    static const int kFormats[] = {10, 11, 12, 26, 27, 34, 41, 42, 43, 44, 45, 46, 47, 48,
                                   49, 50, 51, 52, 53, 54, 59, 30, 31, 32, 33, 35, 36};
    const int format = kFormats[data[0] % (sizeof(kFormats) / sizeof(kFormats[0]))];
    int width = 1 + data[1] % 64, height = 1 + data[2] % 64;
    if (format >= 30 && format <= 33) // PVRTC takes power-of-two sizes only
        width = 1 << (data[1] % 7), height = 1 << (data[2] % 7);
    std::vector<uint8_t> rgba(size_t(width) * size_t(height) * 4);
    const bool ok = DecompressTextureLevel(format, data + 3, size - 3, width, height, rgba.data());
    if (ok != (ComputeTextureLevelSize(format, width, height) <= size - 3))
        std::abort();
    return 0;
}
