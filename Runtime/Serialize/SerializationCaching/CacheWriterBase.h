#pragma once
// A block-divided sink written through CachedWriter.
#include <cstddef>
#include <cstdint>

class CacheWriterBase
{
public:
    virtual ~CacheWriterBase() = default;

    // The total number of bytes written is `size`; true on success.
    virtual bool CompleteWriting(size_t size) = 0;
    virtual bool WriteHeaderAndCloseFile(const void* /*header*/, size_t /*position*/, size_t /*size*/)
    {
        return true;
    }
    // Makes block `index` writable; false when it cannot be provided.
    virtual bool LockCacheBlock(size_t index, uint8_t** begin, uint8_t** end) = 0;
    virtual void UnlockCacheBlock(size_t index) = 0;
    virtual size_t GetCacheSize() const = 0;
    virtual const char* GetPathName() const = 0;
    virtual uint8_t* GetAddressOfMemory() { return nullptr; }
};
