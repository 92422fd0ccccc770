#pragma once
// The 128-bit asset identifier, four 32-bit words. Its text form has 32 lowercase hexadecimal
// digits: for each word in order, its eight nibbles from the least to the most significant.
#include <cstdint>
#include <string_view>

#include "Runtime/Core/ZeltaStr.h"

struct ZeltaGUID
{
    uint32_t data[4] = {0, 0, 0, 0};

    ZeltaGUID() = default;
    ZeltaGUID(uint32_t a, uint32_t b, uint32_t c, uint32_t d) : data{a, b, c, d} {}

    // A new random identifier (RFC 4122 version 4 bits set).
    void Init();
    bool IsValid() const { return (data[0] | data[1] | data[2] | data[3]) != 0; }

    bool operator==(const ZeltaGUID& other) const
    {
        return data[0] == other.data[0] && data[1] == other.data[1] && data[2] == other.data[2] &&
               data[3] == other.data[3];
    }
    bool operator!=(const ZeltaGUID& other) const { return !(*this == other); }
    // Word by word, the first word most significant.
    bool operator<(const ZeltaGUID& other) const;
};

inline constexpr int kGUIDStringLength = 32;
inline constexpr int kGUIDStringWithHyphensLength = 36;

// Writes kGUIDStringLength characters and a terminator.
void GUIDToString(const ZeltaGUID& guid, char* text);
ZeltaStr GUIDToString(const ZeltaGUID& guid);
// The text form split 8-4-4-4-12 with '-'.
ZeltaStr GUIDToStringWithHyphens(const ZeltaGUID& guid);
// Exactly 32 hexadecimal digits (either case); anything else gives the all-zero identifier.
ZeltaGUID StringToGUID(std::string_view text);
// Compares the text forms character by character, without building them.
bool CompareGUIDStringLess(const ZeltaGUID& a, const ZeltaGUID& b);
