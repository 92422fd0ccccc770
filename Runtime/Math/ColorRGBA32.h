#pragma once
// Colour of four bytes r, g, b, a in that memory order; serialized as one 32-bit "rgba" word with r in
// the low byte, which is the in-memory word on the little-endian machines the player runs on.
#include "Runtime/Math/ColorRGBAf.h"
#include "Runtime/Math/MathUtility.h"

#include <cmath>
#include <cstdint>

class ColorRGBA32
{
public:
    uint8_t r, g, b, a;

    constexpr ColorRGBA32() : r(0), g(0), b(0), a(0) {}
    constexpr ColorRGBA32(uint8_t inR, uint8_t inG, uint8_t inB, uint8_t inA) : r(inR), g(inG), b(inB), a(inA)
    {
    }
    explicit constexpr ColorRGBA32(uint32_t word)
        : r(uint8_t(word)), g(uint8_t(word >> 8)), b(uint8_t(word >> 16)), a(uint8_t(word >> 24))
    {
    }
    // Each channel is clamped to 0 .. 1 and rounded to the nearest of 256 steps.
    explicit ColorRGBA32(const ColorRGBAf& c) : r(ToByte(c.r)), g(ToByte(c.g)), b(ToByte(c.b)), a(ToByte(c.a))
    {
    }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // One word both ways: a writer sees the current channels, a reader's value is spread back over them.
        uint32_t word = GetUInt32();
        transfer.Transfer(word, "rgba");
        *this = ColorRGBA32(word);
    }

    constexpr uint32_t GetUInt32() const
    {
        return uint32_t(r) | (uint32_t(g) << 8) | (uint32_t(b) << 16) | (uint32_t(a) << 24);
    }

    ColorRGBAf ToColorRGBAf() const
    {
        const float scale = 1.0f / 255.0f;
        return ColorRGBAf(r * scale, g * scale, b * scale, a * scale);
    }

    constexpr bool operator==(const ColorRGBA32& c) const { return GetUInt32() == c.GetUInt32(); }
    constexpr bool operator!=(const ColorRGBA32& c) const { return !(*this == c); }

private:
    static uint8_t ToByte(float channel) { return uint8_t(std::lround(clamp01(channel) * 255.0f)); }
};
