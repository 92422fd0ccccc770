/*
 * Interns property names in a process-wide table so that equal names get equal integers. Init
 * looks a name up under a shared lock and registers it under an exclusive one when it is new.
 * Built-in parameters are encoded in the top two bits and take no slot in the name list, so
 * GetName decodes them without the table. Indices mean nothing after CleanupFastPropertyNames.
 */
#include "Runtime/Shaders/FastPropertyName.h"

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/BuiltinShaderParams.h"

namespace Tessark
{
namespace
{
struct NameTable
{
    std::shared_mutex lock;
    std::map<std::string, int32_t> values;
    // Stable storage: GetName hands out pointers into it.
    std::vector<std::unique_ptr<std::string>> names;
};

NameTable& GetTable()
{
    static NameTable s_Table;
    return s_Table;
}
} // namespace

void CleanupFastPropertyNames()
{
    NameTable& t = GetTable();
    // Declared before the lock, so they are destroyed after it is released and the strings are
    // freed outside the lock.
    std::map<std::string, int32_t> values;
    std::vector<std::unique_ptr<std::string>> names;
    std::unique_lock<std::shared_mutex> write(t.lock);
    values.swap(t.values);
    names.swap(t.names);
}

// Works bit by bit without a table. For example "123456789" has the CRC-32 0xCBF43926 and gives
// 0x0BF43926; an empty name gives 0.
uint32_t GenerateFastPropertyName28BitHash(const char* name)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; ++p)
    {
        crc ^= *p;
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc & 0x0FFFFFFFu;
}

void FastPropertyName::Init(const char* name)
{
    if (name == nullptr || std::strcmp(name, "<noninit>") == 0)
    {
        index = kNotInitialized;
        return;
    }
    NameTable& t = GetTable();
    {
        std::shared_lock<std::shared_mutex> read(t.lock);
        auto it = t.values.find(name);
        if (it != t.values.end())
        {
            index = it->second;
            return;
        }
    }
    int builtin = 0;
    int32_t value;
    // A built-in's slot is added to its kind, so vector slot 5 becomes 0x40000005.
    if (IsVectorBuiltinParam(name, &builtin))
        value = int32_t(kBuiltinVector + uint32_t(builtin));
    else if (IsMatrixBuiltinParam(name, &builtin))
        value = int32_t(kBuiltinMatrix + uint32_t(builtin));
    else if (IsTexEnvBuiltinParam(name, &builtin))
        value = int32_t(kBuiltinTexEnv + uint32_t(builtin));
    else
        value = kNotInitialized;
    std::unique_lock<std::shared_mutex> write(t.lock);
    // Another thread may have added the name between the two locks. Without this second look it
    // could get two indices.
    auto it = t.values.find(name);
    if (it != t.values.end())
    {
        index = it->second;
        return;
    }
    if (value == kNotInitialized)
    {
        // Only ordinary names take a slot, so the index is the size of the list before the append.
        value = int32_t(t.names.size());
        t.names.push_back(std::make_unique<std::string>(name));
    }
    t.values.emplace(name, value);
    index = value;
}

// Hashes every registered name in turn, so the cost grows with the table. When two names share a
// hash, the first in string order wins. Built-ins are found only once Init has seen their name.
bool FastPropertyName::InitBy28BitHash(uint32_t hash)
{
    NameTable& t = GetTable();
    std::shared_lock<std::shared_mutex> read(t.lock);
    for (const auto& entry : t.values)
        if (GenerateFastPropertyName28BitHash(entry.first.c_str()) == hash)
        {
            index = entry.second;
            return true;
        }
    index = kNotInitialized;
    return false;
}

const char* FastPropertyName::GetName() const
{
    // Tested first because -1 has both top bits set and would otherwise pass for a
    // texture-environment slot.
    if (index == kNotInitialized)
        return "<noninit>";
    const uint32_t value = uint32_t(index);
    const int slot = int(value & ~kBuiltinMask);
    switch (value & kBuiltinMask)
    {
    case kBuiltinVector:
        return GetBuiltinVectorParamName(slot);
    case kBuiltinMatrix:
        return GetBuiltinMatrixParamName(slot);
    case kBuiltinTexEnv:
        return GetBuiltinTexEnvParamName(slot);
    default:
        break;
    }
    NameTable& t = GetTable();
    std::shared_lock<std::shared_mutex> read(t.lock);
    return size_t(slot) < t.names.size() ? t.names[size_t(slot)]->c_str() : "<noninit>";
}
} // namespace Tessark
