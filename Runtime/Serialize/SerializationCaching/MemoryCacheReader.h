#pragma once
// Reads a byte array in 256-byte blocks. The array must outlive the reader and not change while it is
// read.
#include <cstddef>
#include <cstdint>

#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Serialize/SerializationCaching/CacheReaderBase.h"

class MemoryCacheReader : public CacheReaderBase
{
public:
    static constexpr size_t kBlockSize = 256;

    explicit MemoryCacheReader(const dynamic_array<uint8_t>& data) : m_Data(data) {}
    ~MemoryCacheReader() override;

    bool DirectRead(uint8_t* dst, size_t position, size_t size) override;
    bool LockCacheBlock(size_t index, uint8_t** begin, uint8_t** end) override;
    void UnlockCacheBlock(size_t index) override;
    size_t GetCacheSize() const override { return kBlockSize; }
    const char* GetPathName() const override { return "MemoryStream"; }
    size_t GetFileLength() const override { return m_Data.size(); }
    const uint8_t* GetAddressOfMemory() const override { return m_Data.data(); }

    int GetLockCount() const { return m_LockCount; }

private:
    const dynamic_array<uint8_t>& m_Data;
    int m_LockCount = 0;
};

// Reads a source held as separate blocks of `blockSize` bytes (the last one may be short).
class MemoryCacherReadBlocks : public CacheReaderBase
{
public:
    MemoryCacherReadBlocks(uint8_t* const* blocks, size_t fileLength, size_t blockSize)
        : m_Blocks(blocks), m_FileLength(fileLength), m_BlockSize(blockSize)
    {
    }

    bool DirectRead(uint8_t* dst, size_t position, size_t size) override;
    bool LockCacheBlock(size_t index, uint8_t** begin, uint8_t** end) override;
    void UnlockCacheBlock(size_t) override {}
    size_t GetCacheSize() const override { return m_BlockSize; }
    const char* GetPathName() const override { return "none"; }
    size_t GetFileLength() const override { return m_FileLength; }

private:
    uint8_t* const* m_Blocks;
    size_t m_FileLength;
    size_t m_BlockSize;
};
