#pragma once
// A random-access source divided into fixed-size blocks, read through CachedReader.
#include <cstddef>
#include <cstdint>

class CacheReaderBase
{
public:
    virtual ~CacheReaderBase() = default;

    // Copies bytes straight out, bypassing the blocks. False when not every byte could be read.
    virtual bool DirectRead(uint8_t* dst, size_t position, size_t size) = 0;
    // Makes block `index` resident and returns its bytes; `end` stops at the end of the source.
    // False when the block cannot be provided (a failed read); nothing is then locked.
    virtual bool LockCacheBlock(size_t index, uint8_t** begin, uint8_t** end) = 0;
    virtual void UnlockCacheBlock(size_t index) = 0;
    virtual size_t GetCacheSize() const = 0;
    virtual const char* GetPathName() const = 0;
    virtual size_t GetFileLength() const = 0;
    // The whole source when it lies in memory, else null.
    virtual const uint8_t* GetAddressOfMemory() const { return nullptr; }
};
