#pragma once
// Blocks for the small stores of single transforms and tiny trees. A scene is mostly such roots;
// handing their stores out of contiguous chunks in creation order keeps a walk over the roots on
// neighbouring memory instead of one scattered allocation each. Main thread only, like every store
// change.
#include <cstddef>

namespace TransformInternal
{
// Stores up to this size come from the pool.
const size_t kPooledStoreSize = 256;

// Null when size is above kPooledStoreSize.
void* AllocatePooledStore(size_t size);
void FreePooledStore(void* block);
bool IsPooledStoreSize(size_t size);
} // namespace TransformInternal
