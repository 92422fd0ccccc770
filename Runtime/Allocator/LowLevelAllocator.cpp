#include "Runtime/Allocator/LowLevelAllocator.h"

#include <cstdlib>

// glibc's malloc aligns to 16 bytes on 64-bit targets, which is the guarantee the allocators above
// build their headers on.
static_assert(alignof(std::max_align_t) >= 16, "the C heap must align to 16 bytes");

void* LowLevelAllocator::Malloc(size_t size)
{
    return std::malloc(size);
}

void* LowLevelAllocator::Realloc(void* p, size_t size)
{
    return std::realloc(p, size);
}

void LowLevelAllocator::Free(void* p)
{
    std::free(p);
}
