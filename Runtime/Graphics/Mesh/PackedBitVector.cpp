/*
 * Packs integers and floats into fixed-width bit fields and reads ranges of them back. Pack sizes
 * the byte array and writes through WriteBits; Unpack first checks that the array really holds the
 * claimed items, then reads each value with ReadBits. The float kind stores quantised steps over
 * the range of its input, so it shares the same bit code and loses precision with fewer bits.
 */
#include "Runtime/Graphics/Mesh/PackedBitVector.h"

#include <algorithm>
#include <cmath>

namespace
{
bool HasItems(const std::vector<uint8_t>& data, uint32_t numItems, uint32_t bitSize)
{
    return bitSize <= kMaxPackedBitSize && data.size() >= PackedBitVectorByteCount(numItems, bitSize);
}

// Reads one value at bit position `bit`; the caller has checked that the data holds it.
inline uint32_t ReadBits(const uint8_t* data, uint64_t bit, uint32_t bitSize)
{
    uint64_t value = 0;
    uint32_t got = 0;
    size_t index = size_t(bit >> 3);
    uint32_t shift = uint32_t(bit & 7);
    while (got < bitSize)
    {
        // Takes what is left of the current byte, then goes on in the next. With 5-bit values,
        // item 3 starts at bit 15: one bit comes from the top of byte 1 and four from the bottom
        // of byte 2.
        const uint32_t take = std::min(8 - shift, bitSize - got);
        value |= uint64_t((data[index] >> shift) & ((1u << take) - 1)) << got;
        got += take;
        shift = 0;
        ++index;
    }
    return uint32_t(value);
}

void WriteBits(std::vector<uint8_t>& data, const uint32_t* values, size_t count, uint32_t bitSize)
{
    data.assign(PackedBitVectorByteCount(count, bitSize), 0);
    uint64_t bit = 0;
    for (size_t i = 0; i < count; ++i)
        for (uint32_t b = 0; b < bitSize; ++b, ++bit)
            if ((values[i] >> b) & 1u)
                data[size_t(bit >> 3)] |= uint8_t(1u << (bit & 7));
}
} // namespace

size_t PackedBitVectorByteCount(size_t count, uint32_t bitSize)
{
    return size_t((uint64_t(count) * bitSize + 7) / 8);
}

bool PackedIntVector::IsValid() const
{
    return HasItems(m_Data, m_NumItems, m_BitSize);
}

bool PackedIntVector::Unpack(uint32_t* out, size_t start, size_t count) const
{
    // Subtracting from m_NumItems instead of adding start and count keeps a huge count from
    // wrapping past the check.
    if (!IsValid() || start > m_NumItems || count > m_NumItems - start)
        return false;
    uint64_t bit = uint64_t(start) * m_BitSize;
    for (size_t i = 0; i < count; ++i, bit += m_BitSize)
        out[i] = ReadBits(m_Data.data(), bit, m_BitSize);
    return true;
}

void PackedIntVector::Pack(const uint32_t* values, size_t count, int bitSize)
{
    m_NumItems = uint32_t(count);
    m_BitSize = uint8_t(bitSize);
    WriteBits(m_Data, values, count, m_BitSize);
}

bool PackedFloatVector::IsValid() const
{
    return HasItems(m_Data, m_NumItems, m_BitSize);
}

bool PackedFloatVector::Unpack(float* out, size_t start, size_t count) const
{
    if (!IsValid() || start > m_NumItems || count > m_NumItems - start)
        return false;
    // Zero bits would divide by zero, so 1 stands in and each value reads back as m_Start.
    const double maxValue = m_BitSize ? double((uint64_t(1) << m_BitSize) - 1) : 1.0;
    const double scale = m_Range / maxValue;
    uint64_t bit = uint64_t(start) * m_BitSize;
    for (size_t i = 0; i < count; ++i, bit += m_BitSize)
        out[i] = float(m_Start + ReadBits(m_Data.data(), bit, m_BitSize) * scale);
    return true;
}

void PackedFloatVector::Pack(const float* values, size_t count, int bitSize)
{
    float lo = count ? values[0] : 0.0f, hi = lo;
    for (size_t i = 0; i < count; ++i)
    {
        lo = std::min(lo, values[i]);
        hi = std::max(hi, values[i]);
    }
    m_NumItems = uint32_t(count);
    m_BitSize = uint8_t(bitSize);
    m_Start = lo;
    m_Range = hi - lo;
    const double maxValue = bitSize ? double((uint64_t(1) << bitSize) - 1) : 1.0;
    // A range of 0 to 10 in 8 bits stores 2.5 as 63.75 rounded to 64, which reads back as about
    // 2.51; equal inputs store zeros and avoid dividing by an empty range.
    std::vector<uint32_t> q(count);
    for (size_t i = 0; i < count; ++i)
        q[i] = m_Range > 0 ? uint32_t(std::lround((values[i] - lo) / m_Range * maxValue)) : 0u;
    WriteBits(m_Data, q.data(), count, m_BitSize);
}
