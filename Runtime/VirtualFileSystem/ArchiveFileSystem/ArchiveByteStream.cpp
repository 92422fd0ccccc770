/*
 * Turns bytes into integers and strings and back, most significant byte first. The fixed-size
 * reads go through Take, which does the bounds check and moves the position; ReadString does both
 * itself because its length is not known beforehand. Failure is sticky, so one bad field makes the
 * later reads fail too. The writer appends to a buffer owned by its caller.
 */
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveByteStream.h"

#include <cstring>

const uint8_t* ArchiveByteReader::Take(size_t count)
{
    // Comparing with the bytes left, not adding count to the position, keeps a huge count from
    // wrapping around.
    if (m_Failed || count > m_Size - m_Position)
    {
        m_Failed = true;
        // Leaves Remaining() at 0, so loops that run on it stop after a failure.
        m_Position = m_Size;
        return nullptr;
    }
    const uint8_t* p = m_Data + m_Position;
    m_Position += count;
    return p;
}

uint8_t ArchiveByteReader::ReadU8()
{
    const uint8_t* p = Take(1);
    return p ? p[0] : 0;
}

uint16_t ArchiveByteReader::ReadU16()
{
    const uint8_t* p = Take(2);
    return p ? static_cast<uint16_t>((p[0] << 8) | p[1]) : 0;
}

uint32_t ArchiveByteReader::ReadU32()
{
    const uint8_t* p = Take(4);
    if (!p)
        return 0;
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

uint64_t ArchiveByteReader::ReadU64()
{
    // Two statements fix the order of the reads; within one expression the compiler could read the
    // low half first.
    const uint64_t high = ReadU32();
    const uint64_t low = ReadU32();
    return (high << 32) | low;
}

void ArchiveByteReader::ReadBytes(void* out, size_t count)
{
    const uint8_t* p = Take(count);
    if (p)
        std::memcpy(out, p, count);
    else
        std::memset(out, 0, count);
}

ZeltaStr ArchiveByteReader::ReadString(size_t maxLength)
{
    if (m_Failed)
        return ZeltaStr();
    // One byte more than maxLength leaves room for the terminator: with maxLength 4, "abcd" passes
    // and "abcde" fails.
    const size_t limit = Remaining() < maxLength + 1 ? Remaining() : maxLength + 1;
    const void* end = std::memchr(m_Data + m_Position, 0, limit);
    if (end == nullptr)
    {
        m_Failed = true;
        m_Position = m_Size;
        return ZeltaStr();
    }
    const size_t length = static_cast<const uint8_t*>(end) - (m_Data + m_Position);
    ZeltaStr text(reinterpret_cast<const char*>(m_Data + m_Position), length);
    // Steps over the terminator as well, to the start of the next field.
    m_Position += length + 1;
    return text;
}

void ArchiveByteReader::Skip(size_t count)
{
    Take(count);
}

void ArchiveByteWriter::WriteU16(uint16_t value)
{
    const uint8_t bytes[2] = {uint8_t(value >> 8), uint8_t(value)};
    WriteBytes(bytes, 2);
}

void ArchiveByteWriter::WriteU32(uint32_t value)
{
    const uint8_t bytes[4] = {uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8),
                              uint8_t(value)};
    WriteBytes(bytes, 4);
}

void ArchiveByteWriter::WriteU64(uint64_t value)
{
    WriteU32(uint32_t(value >> 32));
    WriteU32(uint32_t(value));
}

void ArchiveByteWriter::WriteBytes(const void* data, size_t count)
{
    const uint8_t* p = static_cast<const uint8_t*>(data);
    m_Out.insert(m_Out.end(), p, p + count);
}

// The text must hold no zero byte, since ReadString would stop there.
void ArchiveByteWriter::WriteString(std::string_view text)
{
    WriteBytes(text.data(), text.size());
    m_Out.push_back(0);
}
