#pragma once
// Decimal text to numbers and back. The parsers take an optional sign after leading white space and
// stop at the first other character, as the C library does; "" or a text without digits gives 0.
// Out-of-range values saturate at the limits of the result type (they never wrap): a count read
// from a file as "99999999999" must not come out small.
#include <cstdint>
#include <string_view>

#include "Runtime/Core/ZeltaStr.h"

int StringToInt(std::string_view text);
int64_t StringToInt64(std::string_view text);
// Unsigned forms: a '-' sign gives 0 rather than the C library's wrapped value.
uint32_t StringToUInt32(std::string_view text);
uint64_t StringToUInt64(std::string_view text);

ZeltaStr IntToString(int value);
ZeltaStr UnsignedIntToString(unsigned int value);
ZeltaStr Int64ToString(int64_t value);
ZeltaStr UnsignedInt64ToString(uint64_t value);
// The shortest text that reads back as the same value.
ZeltaStr FloatToString(float value);
ZeltaStr DoubleToString(double value);
