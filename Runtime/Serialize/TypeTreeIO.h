#pragma once
// Reading and writing type trees in the encodings files use: the blob encoding of current files and
// the recursive encoding of older ones, chosen by the file's version.
#include <cstdint>

#include "Runtime/Containers/dynamic_array.h"

class TypeTree;

// Recursive encoding limits: more levels (the root counts as one) or more children of one node than
// this is a damaged header.
constexpr int kTypeTreeMaxRecursiveLevels = 50;
constexpr int kTypeTreeMaxRecursiveChildren = 5000;

// Versions 10 and 12 on hold blobs; 2 to 9 and 11 the recursive encoding; others are refused. On
// failure the tree is untouched and `cursor` may have moved.
bool ReadTypeTree(TypeTree& tree, const uint8_t*& cursor, const uint8_t* end, int fileVersion, bool swap);
// Appends the blob encoding.
void WriteTypeTree(const TypeTree& tree, dynamic_array<uint8_t>& bytes, bool swap);

// The recursive encoding as written by files of `version` (2 to 9 and 11).
bool ReadTypeTreeRecursive(TypeTree& tree, const uint8_t*& cursor, const uint8_t* end, int version,
                           bool swap);
void WriteTypeTreeRecursive(const TypeTree& tree, dynamic_array<uint8_t>& bytes, int version, bool swap);

// A 32-bit version followed by the recursive encoding. Empty input gives a fresh tree and false.
bool ReadVersionedTypeTreeFromVector(TypeTree& tree, const uint8_t*& cursor, const uint8_t* end, bool swap);
void WriteVersionedTypeTreeToVector(const TypeTree& tree, dynamic_array<uint8_t>& bytes, int version,
                                    bool swap);
