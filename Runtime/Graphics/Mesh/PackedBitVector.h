#pragma once
// Values packed back to back in m_BitSize bits each, from the least significant bit of byte 0, low
// bits first. The float kind maps each value into [m_Start, m_Start + m_Range].
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/Serialize/SerializeTraits.h"

constexpr uint32_t kMaxPackedBitSize = 32;

class PackedIntVector
{
public:
    uint32_t m_NumItems = 0;
    std::vector<uint8_t> m_Data;
    uint8_t m_BitSize = 0;

    static const char* GetTypeString() { return "PackedBitVector"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_NumItems, "m_NumItems");
        transfer.Transfer(m_Data, "m_Data");
        transfer.Align();
        transfer.Transfer(m_BitSize, "m_BitSize");
        transfer.Align();
    }

    // True when the bit size is at most 32 and the data holds m_NumItems values.
    bool IsValid() const;
    // Values [start, start + count); false (nothing written) when they are not all in the data.
    bool Unpack(uint32_t* out, size_t start, size_t count) const;
    // Packs `values` in `bitSize` bits each (values are masked to the size).
    void Pack(const uint32_t* values, size_t count, int bitSize);
};

class PackedFloatVector
{
public:
    uint32_t m_NumItems = 0;
    float m_Range = 0.0f;
    float m_Start = 0.0f;
    std::vector<uint8_t> m_Data;
    uint8_t m_BitSize = 0;

    static const char* GetTypeString() { return "PackedBitVector"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_NumItems, "m_NumItems");
        transfer.Transfer(m_Range, "m_Range");
        transfer.Transfer(m_Start, "m_Start");
        transfer.Transfer(m_Data, "m_Data");
        transfer.Align();
        transfer.Transfer(m_BitSize, "m_BitSize");
        transfer.Align();
    }

    bool IsValid() const;
    bool Unpack(float* out, size_t start, size_t count) const;
    // Quantises `values` to `bitSize` bits over their own range.
    void Pack(const float* values, size_t count, int bitSize);
};

// Bytes needed for `count` values of `bitSize` bits.
size_t PackedBitVectorByteCount(size_t count, uint32_t bitSize);
