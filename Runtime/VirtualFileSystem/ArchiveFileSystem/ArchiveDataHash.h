#pragma once
// The 16-byte hash an archive carries of its uncompressed data, fed piece by piece as data is
// appended. Readers carry it along without checking it; it lets tools tell archives with the same
// contents apart from re-packed ones without decompressing them.
#include <cstddef>
#include <cstdint>

class ArchiveDataHash
{
public:
    ArchiveDataHash();
    void Reset();
    void Feed(const void* data, size_t size);
    // Big-endian digest bytes; feeding may continue afterwards.
    void Digest(uint8_t out[16]) const;

    static constexpr size_t kStateSize = 576;

private:
    alignas(64) unsigned char m_State[kStateSize];
};
