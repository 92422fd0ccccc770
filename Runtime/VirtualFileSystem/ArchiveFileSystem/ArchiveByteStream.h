#pragma once
// Big-endian field access over a byte range, as archive headers and directories are laid out. A read
// past the end marks the reader failed and yields zeros, so parsers check Failed() once per record
// instead of after every field.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/Core/ZeltaStr.h"

class ArchiveByteReader
{
public:
    ArchiveByteReader(const void* data, size_t size) : m_Data(static_cast<const uint8_t*>(data)), m_Size(size)
    {
    }

    uint8_t ReadU8();
    uint16_t ReadU16();
    uint32_t ReadU32();
    uint64_t ReadU64();
    void ReadBytes(void* out, size_t count);
    // A zero-terminated string of at most maxLength characters; a missing terminator fails.
    ZeltaStr ReadString(size_t maxLength);
    void Skip(size_t count);

    bool Failed() const { return m_Failed; }
    size_t Position() const { return m_Position; }
    size_t Remaining() const { return m_Size - m_Position; }

private:
    const uint8_t* Take(size_t count);

    const uint8_t* m_Data;
    size_t m_Size;
    size_t m_Position = 0;
    bool m_Failed = false;
};

using ArchiveByteBuffer = std::vector<uint8_t, stl_allocator<uint8_t, kMemArchiveId>>;

class ArchiveByteWriter
{
public:
    explicit ArchiveByteWriter(ArchiveByteBuffer& out) : m_Out(out) {}
    void WriteU16(uint16_t value);
    void WriteU32(uint32_t value);
    void WriteU64(uint64_t value);
    void WriteBytes(const void* data, size_t count);
    void WriteString(std::string_view text);

private:
    ArchiveByteBuffer& m_Out;
};
