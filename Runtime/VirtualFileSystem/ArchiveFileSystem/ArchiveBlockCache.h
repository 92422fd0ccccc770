#pragma once
// The decoded blocks of one archive reader. A chunk block is shared by every reader of it: whoever finds
// it missing fills it while the others wait. A stream block is owned by one reader at a time, because
// reading it moves its decoder forward.
#include <atomic>
#include <cstdint>
#include <vector>

#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveByteStream.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveCodec.h"

struct ArchiveCachedBlock
{
    // Guarded by the cache mutex.
    int32_t blockIndex = -1;
    uint64_t lastUse = 0;
    std::atomic<int> refCount{0};
    std::atomic<bool> busy{false};

    // Owned by whoever holds the block busy (or, once filled, read by its sharers).
    uint64_t windowOffset = 0; // offset in the block of data[0]
    size_t windowSize = 0;
    ArchiveByteBuffer data;
    ArchiveByteBuffer input;
    size_t inputPosition = 0;
    size_t inputSize = 0;
    uint64_t compressedConsumed = 0; // compressed bytes of the block taken into input so far
    ArchiveLzmaDecoder lzma;
};

class ArchiveBlockCache
{
public:
    // Blocks kept decoded beyond the ones in use.
    static constexpr size_t kMaxIdleBlocks = 8;

    ArchiveBlockCache() = default;
    ~ArchiveBlockCache();
    ArchiveBlockCache(const ArchiveBlockCache&) = delete;
    ArchiveBlockCache& operator=(const ArchiveBlockCache&) = delete;

    // The shared chunk block for blockIndex, waiting while another thread fills it. needsFill tells the
    // caller that the block is new: it must fill it and call FinishFill.
    ArchiveCachedBlock* AcquireChunk(int32_t blockIndex, bool* needsFill);
    void FinishFill(ArchiveCachedBlock* block, bool succeeded);

    // An idle copy of stream block blockIndex whose decoder has not passed offset yet, or a reset one
    // (needsRestart) whose decoder must start again from the block's start.
    ArchiveCachedBlock* AcquireStream(int32_t blockIndex, uint64_t offset, bool* needsRestart);

    // Ends a use of a block; a block whose contents are broken (failed) becomes unused.
    void Release(ArchiveCachedBlock* block, bool failed);

private:
    // Called with the mutex held: the least recently used idle block, or a new one.
    ArchiveCachedBlock* TakeFreeBlock(int32_t blockIndex);

    Mutex m_Mutex;
    std::vector<ArchiveCachedBlock*, stl_allocator<ArchiveCachedBlock*, kMemArchiveId>> m_Blocks;
    uint64_t m_UseCounter = 0;
};
