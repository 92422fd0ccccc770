#pragma once
// Prints one object's stored bytes as JSON, read through the type tree stored with it, so that it
// works for classes the engine does not know. Every count and read is checked against the bytes.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "Runtime/Core/ZeltaStr.h"

class TypeTree;

// `absoluteStart` is the bytes' position in the file's stream (alignment is counted from there).
// False, with `error` set, when the bytes do not hold what the tree describes.
bool PrintObjectJson(std::FILE* out, const TypeTree& tree, const uint8_t* bytes, size_t size,
                     size_t absoluteStart, bool swap, ZeltaStr& error);
