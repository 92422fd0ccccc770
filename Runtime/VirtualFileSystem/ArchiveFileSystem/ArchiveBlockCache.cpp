/*
 * Lends decoded blocks to reading threads and recycles them once nobody holds them. An acquire
 * either finds a block with the wanted index or gets one from TakeFreeBlock, and it is paired with
 * a later Release. m_Mutex guards the list and the choice of block, but it is not held while the
 * caller decodes; the busy flag marks contents that still belong to one thread. A chunk goes
 * through acquire, fill, FinishFill and Release, while a stream stays busy from AcquireStream to
 * Release.
 */
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveBlockCache.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Threads/Thread.h"

namespace
{
// How long a reader sleeps between checks of a block another thread is filling.
constexpr double kFillWaitSeconds = 0.001;
} // namespace

ArchiveBlockCache::~ArchiveBlockCache()
{
    for (ArchiveCachedBlock* block : m_Blocks)
        ZELTA_DELETE(block, kMemArchive);
}

ArchiveCachedBlock* ArchiveBlockCache::TakeFreeBlock(int32_t blockIndex)
{
    ArchiveCachedBlock* oldest = nullptr;
    size_t idle = 0;
    for (ArchiveCachedBlock* block : m_Blocks)
    {
        if (block->refCount.load(std::memory_order_relaxed) != 0 ||
            block->busy.load(std::memory_order_relaxed))
            continue;
        ++idle;
        // An unused block (index -1) beats one that still holds data; among the others the
        // smallest lastUse wins, so of 5, 3 and 9 the block with 3 is taken.
        if (oldest == nullptr || block->blockIndex < 0 ||
            (oldest->blockIndex >= 0 && block->lastUse < oldest->lastUse))
            oldest = block;
    }
    // With fewer than kMaxIdleBlocks idle, the list grows rather than losing decoded data, unless
    // an unused block is at hand. From 8 idle blocks on, the oldest is overwritten.
    if (oldest == nullptr || (idle < kMaxIdleBlocks && oldest->blockIndex >= 0))
    {
        oldest = ZELTA_NEW(ArchiveCachedBlock, kMemArchive)();
        m_Blocks.push_back(oldest);
    }
    oldest->blockIndex = blockIndex;
    oldest->windowOffset = 0;
    oldest->windowSize = 0;
    oldest->inputPosition = 0;
    oldest->inputSize = 0;
    oldest->compressedConsumed = 0;
    // One reference plus busy keeps other threads from recycling or reading the block before its
    // taker is done.
    oldest->refCount.store(1, std::memory_order_relaxed);
    oldest->busy.store(true, std::memory_order_relaxed);
    return oldest;
}

ArchiveCachedBlock* ArchiveBlockCache::AcquireChunk(int32_t blockIndex, bool* needsFill)
{
    for (;;)
    {
        ArchiveCachedBlock* found = nullptr;
        {
            Mutex::AutoLock lock(m_Mutex);
            for (ArchiveCachedBlock* block : m_Blocks)
            {
                if (block->blockIndex == blockIndex)
                {
                    found = block;
                    break;
                }
            }
            if (found == nullptr)
            {
                *needsFill = true;
                return TakeFreeBlock(blockIndex);
            }
            // Taken before the mutex is dropped: without this reference TakeFreeBlock could
            // recycle the block during the wait below.
            found->refCount.fetch_add(1, std::memory_order_relaxed);
        }
        while (found->busy.load(std::memory_order_acquire))
            Thread::Sleep(kFillWaitSeconds);
        // The fill may have failed, which leaves the block unused (or, by now, holding another block):
        // look again rather than trusting what was found.
        {
            Mutex::AutoLock lock(m_Mutex);
            if (found->blockIndex == blockIndex && !found->busy.load(std::memory_order_acquire))
            {
                *needsFill = false;
                return found;
            }
            found->refCount.fetch_sub(1, std::memory_order_relaxed);
        }
    }
}

void ArchiveBlockCache::FinishFill(ArchiveCachedBlock* block, bool succeeded)
{
    Mutex::AutoLock lock(m_Mutex);
    // Cleared before busy, so that waiters in AcquireChunk see a different index and search again.
    // The filler's own reference lasts until Release.
    if (!succeeded)
        block->blockIndex = -1;
    block->busy.store(false, std::memory_order_release);
}

ArchiveCachedBlock* ArchiveBlockCache::AcquireStream(int32_t blockIndex, uint64_t offset, bool* needsRestart)
{
    Mutex::AutoLock lock(m_Mutex);
    ArchiveCachedBlock* best = nullptr;
    for (ArchiveCachedBlock* block : m_Blocks)
    {
        if (block->blockIndex != blockIndex || block->refCount.load(std::memory_order_relaxed) != 0 ||
            block->busy.load(std::memory_order_relaxed) || block->windowOffset > offset)
            continue;
        // The copy furthest along has the least left to decode: with windows at 0, 100 and 300, a
        // request for offset 250 takes the one at 100.
        if (best == nullptr || block->windowOffset > best->windowOffset)
            best = block;
    }
    if (best != nullptr)
    {
        best->refCount.store(1, std::memory_order_relaxed);
        best->busy.store(true, std::memory_order_relaxed);
        *needsRestart = false;
        return best;
    }
    *needsRestart = true;
    return TakeFreeBlock(blockIndex);
}

void ArchiveBlockCache::Release(ArchiveCachedBlock* block, bool failed)
{
    Mutex::AutoLock lock(m_Mutex);
    if (failed)
    {
        block->blockIndex = -1;
        block->windowSize = 0;
    }
    block->lastUse = ++m_UseCounter;
    // A stream is still busy at this point, whereas FinishFill has already cleared the flag of a
    // chunk.
    if (block->busy.load(std::memory_order_relaxed))
        block->busy.store(false, std::memory_order_release);
    block->refCount.fetch_sub(1, std::memory_order_relaxed);
}
