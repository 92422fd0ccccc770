#pragma once
// Prints one object's stored bytes as JSON, read through the type tree stored with it, so that it
// works for classes the engine does not know. Every count and read is checked against the bytes.
// Strings are written as the UTF-8 they hold; bytes that are not valid UTF-8 as "\udcXX".
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "Runtime/Core/ZeltaStr.h"

class TypeTree;

// `absoluteStart` is the bytes' position in the file's stream (alignment is counted from there).
// Output is streamed, after a pass that prints nothing has checked the whole object: false, with
// `error` set and nothing printed, when the bytes do not hold what the tree describes or the JSON
// would exceed `outputLimit` bytes.
bool PrintObjectJson(std::FILE* out, const TypeTree& tree, const uint8_t* bytes, size_t size,
                     size_t absoluteStart, bool swap, uint64_t outputLimit, ZeltaStr& error);

// What one object of `objectSize` bytes may print by default: a fixed allowance plus a bound per byte
// it holds, so a small object cannot expand without limit.
inline uint64_t DefaultJsonOutputLimit(size_t objectSize)
{
    constexpr uint64_t kJsonBytesPerObjectByte = 256;
    constexpr uint64_t kJsonFixedAllowance = 1024 * 1024;
    return kJsonFixedAllowance + kJsonBytesPerObjectByte * uint64_t(objectSize);
}
