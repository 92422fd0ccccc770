#pragma once
// Writes into a byte array in 256-byte blocks, growing it as blocks are locked; completing trims it
// to the bytes written.
#include <cstddef>
#include <cstdint>

#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Serialize/SerializationCaching/CacheWriterBase.h"

class MemoryCacheWriter : public CacheWriterBase
{
public:
    static constexpr size_t kBlockSize = 256;

    explicit MemoryCacheWriter(dynamic_array<uint8_t>& data) : m_Data(data) {}

    bool CompleteWriting(size_t size) override;
    bool LockCacheBlock(size_t index, uint8_t** begin, uint8_t** end) override;
    void UnlockCacheBlock(size_t) override {}
    size_t GetCacheSize() const override { return kBlockSize; }
    const char* GetPathName() const override { return "MemoryStream"; }
    uint8_t* GetAddressOfMemory() override { return m_Data.data(); }

private:
    dynamic_array<uint8_t>& m_Data;
};
