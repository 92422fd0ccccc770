#pragma once
// Integers of the type-tree encodings in the file's byte order: loads and stores that need no
// alignment, swapped on request.
#include <cstdint>
#include <cstring>

#include "Runtime/Containers/dynamic_array.h"

inline uint16_t SwapTypeTreeBytes(uint16_t value)
{
    return uint16_t((value >> 8) | (value << 8));
}

inline uint32_t SwapTypeTreeBytes(uint32_t value)
{
    return __builtin_bswap32(value);
}

inline uint32_t LoadTypeTreeUInt32(const uint8_t* at, bool swap)
{
    uint32_t value;
    std::memcpy(&value, at, sizeof(value));
    return swap ? SwapTypeTreeBytes(value) : value;
}

inline void AppendTypeTreeBytes(dynamic_array<uint8_t>& bytes, const void* data, size_t size)
{
    const size_t at = bytes.size();
    bytes.resize_uninitialized(at + size, true);
    std::memcpy(bytes.data() + at, data, size);
}

inline void AppendTypeTreeUInt32(dynamic_array<uint8_t>& bytes, uint32_t value, bool swap)
{
    if (swap)
        value = SwapTypeTreeBytes(value);
    AppendTypeTreeBytes(bytes, &value, sizeof(value));
}
