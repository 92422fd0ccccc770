#pragma once
// A property name as one 32-bit value: an index into the process-wide name table, or an encoded
// built-in parameter (vector, matrix or texture-environment slot), or -1 for "not initialised".
#include <cstdint>
#include <string>

namespace Tessark
{
class FastPropertyName
{
public:
    static constexpr int32_t kNotInitialized = -1;
    static constexpr uint32_t kBuiltinVector = 0x40000000u;
    static constexpr uint32_t kBuiltinMatrix = 0x80000000u;
    static constexpr uint32_t kBuiltinTexEnv = 0xC0000000u;
    static constexpr uint32_t kBuiltinMask = 0xC0000000u;

    FastPropertyName() = default;
    explicit FastPropertyName(const char* name) { Init(name); }

    void Init(const char* name);
    // False (the name stays uninitialised) when no registered name has that hash.
    bool InitBy28BitHash(uint32_t hash);
    const char* GetName() const;
    bool IsValid() const { return index != kNotInitialized; }
    bool IsBuiltin() const { return index != kNotInitialized && (uint32_t(index) & kBuiltinMask) != 0; }
    bool operator==(const FastPropertyName& o) const { return index == o.index; }
    bool operator<(const FastPropertyName& o) const { return index < o.index; }

    int32_t index = kNotInitialized;
};

// The standard CRC-32 of the name's bytes, masked to 28 bits.
uint32_t GenerateFastPropertyName28BitHash(const char* name);
// Forgets every name and frees the table (the end of the process, once nothing holds an index).
void CleanupFastPropertyNames();
} // namespace Tessark
