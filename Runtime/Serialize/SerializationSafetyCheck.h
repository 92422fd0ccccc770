#pragma once
// The per-thread word the scripting entry points consult before touching the engine: engine calls
// made while an object's data is being read (or a managed constructor runs) are misuse. Loading sets
// the in-serialization bit around every read; waking an object clears it again, because
// AwakeFromLoad is where engine calls are allowed, even when the wake is reached from inside a read.
#include <cstdint>

enum SerializationSafetyFlags : uint32_t
{
    kSerializationSafetyNone = 0,
    kSerializationSafetyInSerialization = 1 << 0,
    kSerializationSafetyInConstructor = 1 << 1,
};

uint32_t GetSerializationSafetyFlags();
void SetSerializationSafetyFlags(uint32_t flags);
inline bool IsInsideSerialization()
{
    return (GetSerializationSafetyFlags() & kSerializationSafetyInSerialization) != 0;
}

// Sets the in-serialization bit for its lifetime; nests.
class SerializationSafetyScope
{
public:
    SerializationSafetyScope() : m_Previous(GetSerializationSafetyFlags())
    {
        SetSerializationSafetyFlags(m_Previous | kSerializationSafetyInSerialization);
    }
    ~SerializationSafetyScope() { SetSerializationSafetyFlags(m_Previous); }
    SerializationSafetyScope(const SerializationSafetyScope&) = delete;
    SerializationSafetyScope& operator=(const SerializationSafetyScope&) = delete;

private:
    uint32_t m_Previous;
};

// Clears the in-serialization and constructor bits for its lifetime, restoring them afterwards.
class DisableSerializationSafetyCheckScope
{
public:
    DisableSerializationSafetyCheckScope() : m_Previous(GetSerializationSafetyFlags())
    {
        SetSerializationSafetyFlags(
            m_Previous & ~(kSerializationSafetyInSerialization | kSerializationSafetyInConstructor));
    }
    ~DisableSerializationSafetyCheckScope() { SetSerializationSafetyFlags(m_Previous); }
    DisableSerializationSafetyCheckScope(const DisableSerializationSafetyCheckScope&) = delete;
    DisableSerializationSafetyCheckScope& operator=(const DisableSerializationSafetyCheckScope&) = delete;

private:
    uint32_t m_Previous;
};
