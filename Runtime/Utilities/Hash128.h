#pragma once
// A 16-byte hash: script layout hashes, type-tree hashes, class hashes of the build settings, cache
// keys. Serialized as "Hash128" with
// its bytes as sixteen UInt8 fields "bytes[0]" to "bytes[15]".
#include <cstdint>
#include <cstring>

struct Hash128
{
    uint8_t bytes[16] = {};

    static const char* GetTypeString() { return "Hash128"; }
    static constexpr size_t kMinimumSerializedSize = 16;

    bool operator==(const Hash128& other) const { return std::memcmp(bytes, other.bytes, 16) == 0; }
    bool operator!=(const Hash128& other) const { return !(*this == other); }
    bool operator<(const Hash128& other) const { return std::memcmp(bytes, other.bytes, 16) < 0; }
    bool IsZero() const { return !IsValid(); }
    bool IsValid() const
    {
        for (uint8_t byte : bytes)
        {
            if (byte != 0)
                return true;
        }
        return false;
    }
    void Reset() { std::memset(bytes, 0, sizeof(bytes)); }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        static const char* const kNames[16] = {
            "bytes[0]",  "bytes[1]",  "bytes[2]",  "bytes[3]",  "bytes[4]",  "bytes[5]",
            "bytes[6]",  "bytes[7]",  "bytes[8]",  "bytes[9]",  "bytes[10]", "bytes[11]",
            "bytes[12]", "bytes[13]", "bytes[14]", "bytes[15]",
        };
        for (int i = 0; i < 16; ++i)
            transfer.Transfer(bytes[i], kNames[i]);
    }
};
