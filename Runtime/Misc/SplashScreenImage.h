#pragma once
// Decoding of the start-up image (PNG or JPEG) into RGBA32 rows, top row first.
#include <cstddef>
#include <cstdint>
#include <vector>

struct SplashImage
{
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
};

// False, with `out` empty, when the bytes are neither a PNG nor a JPEG or are damaged.
bool DecodeSplashImage(const uint8_t* bytes, size_t size, SplashImage& out);
