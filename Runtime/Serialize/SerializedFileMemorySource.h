#pragma once
// A serialized file held in memory (archive nodes read whole, tools, tests): owns a copy of the bytes
// and reads them in the memory reader's blocks.
#include <cstddef>
#include <cstdint>

#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Core/ZeltaStr.h"
#include "Runtime/Serialize/SerializationCaching/MemoryCacheReader.h"

class SerializedFileMemorySource : public CacheReaderBase
{
public:
    SerializedFileMemorySource(const void* data, size_t size, const char* pathName)
        : m_Data(kMemSerializedFile), m_Reader(m_Data), m_Path(pathName)
    {
        m_Data.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
    }

    bool DirectRead(uint8_t* dst, size_t position, size_t size) override
    {
        return m_Reader.DirectRead(dst, position, size);
    }
    bool LockCacheBlock(size_t index, uint8_t** begin, uint8_t** end) override
    {
        return m_Reader.LockCacheBlock(index, begin, end);
    }
    void UnlockCacheBlock(size_t index) override { m_Reader.UnlockCacheBlock(index); }
    size_t GetCacheSize() const override { return m_Reader.GetCacheSize(); }
    const char* GetPathName() const override { return m_Path.c_str(); }
    size_t GetFileLength() const override { return m_Data.size(); }
    const uint8_t* GetAddressOfMemory() const override { return m_Data.data(); }

private:
    dynamic_array<uint8_t> m_Data;
    MemoryCacheReader m_Reader;
    ZeltaStr m_Path;
};
