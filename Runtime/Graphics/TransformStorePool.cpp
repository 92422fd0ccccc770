#include "Runtime/Graphics/TransformStorePool.h"

#include <cstdint>

#include "Runtime/Allocator/MemoryMacros.h"

namespace TransformInternal
{
namespace
{
const size_t kBlocksPerChunk = 512;

struct FreeBlock
{
    FreeBlock* next;
};

struct Chunk
{
    Chunk* next;
};

// The chunk header is padded to a whole block so that every block keeps the chunk's alignment.
struct Pool
{
    Chunk* chunks = nullptr;
    FreeBlock* freeList = nullptr;
    char* bump = nullptr;
    char* bumpEnd = nullptr;
    size_t live = 0;
};
Pool s_Pool;

void ReleaseAllChunks()
{
    for (Chunk* chunk = s_Pool.chunks; chunk != nullptr;)
    {
        Chunk* next = chunk->next;
        ZELTA_FREE(kMemTransform, chunk);
        chunk = next;
    }
    s_Pool = Pool();
}
} // namespace

bool IsPooledStoreSize(size_t size)
{
    return size <= kPooledStoreSize;
}

void* AllocatePooledStore(size_t size)
{
    if (!IsPooledStoreSize(size))
        return nullptr;
    ++s_Pool.live;
    // Fresh blocks first, in address order; reused blocks only when the chunk is used up, so that
    // transforms created together sit together.
    if (s_Pool.bump != s_Pool.bumpEnd)
    {
        void* block = s_Pool.bump;
        s_Pool.bump += kPooledStoreSize;
        return block;
    }
    if (s_Pool.freeList != nullptr)
    {
        FreeBlock* block = s_Pool.freeList;
        s_Pool.freeList = block->next;
        return block;
    }
    char* memory = static_cast<char*>(
        ZELTA_MALLOC_ALIGNED(kMemTransform, kPooledStoreSize * (kBlocksPerChunk + 1), kPooledStoreAlignment));
    Chunk* chunk = reinterpret_cast<Chunk*>(memory);
    chunk->next = s_Pool.chunks;
    s_Pool.chunks = chunk;
    s_Pool.bump = memory + kPooledStoreSize * 2;
    s_Pool.bumpEnd = memory + kPooledStoreSize * (kBlocksPerChunk + 1);
    return memory + kPooledStoreSize;
}

void FreePooledStore(void* block)
{
    FreeBlock* freed = static_cast<FreeBlock*>(block);
    freed->next = s_Pool.freeList;
    s_Pool.freeList = freed;
    // The last store gone: the chunks go back, so nothing of the pool outlives the transforms.
    if (--s_Pool.live == 0)
        ReleaseAllChunks();
}
} // namespace TransformInternal
