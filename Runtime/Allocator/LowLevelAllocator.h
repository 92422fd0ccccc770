#pragma once
// The C heap beneath the engine's allocators: blocks aligned to 16 bytes. The C heap is thread-safe.
#include <cstddef>

namespace LowLevelAllocator
{
void* Malloc(size_t size);
void* Realloc(void* p, size_t size);
void Free(void* p);
} // namespace LowLevelAllocator
