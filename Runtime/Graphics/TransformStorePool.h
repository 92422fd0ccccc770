#pragma once
// Blocks for the stores of single transforms (a header and one slot record, with the tree arrays).
// A scene is mostly such roots;
// handing their stores out of contiguous chunks in creation order keeps a walk over the roots on
// neighbouring memory instead of one scattered allocation each. Main thread only, like every store
// change.
#include <cstddef>

namespace TransformInternal
{
// Stores up to this size come from the pool: the size of a one-slot store, three cache lines.
const size_t kPooledStoreSize = 192;
// Every block keeps the alignment of a store header.
const size_t kPooledStoreAlignment = 64;

// Null when size is above kPooledStoreSize.
void* AllocatePooledStore(size_t size);
void FreePooledStore(void* block);
bool IsPooledStoreSize(size_t size);
} // namespace TransformInternal
