#pragma once
// The identifier map: instance identifier to live object. Written on the main thread only (under the
// creation lock, so that a loading thread that looks up under the lock sees a consistent map); read
// on the main thread without the lock.
#include <cstdint>

#include "Runtime/Core/DenseHashMap.h"

class Object;

// Robert Jenkins' 32-bit integer hash: identifiers are dense even numbers, which a plain identity
// hash would pile into every other bucket.
struct InstanceIDHashFunctor
{
    size_t operator()(int32_t key) const
    {
        uint32_t a = static_cast<uint32_t>(key);
        a = (a + 0x7ed55d16u) + (a << 12);
        a = (a ^ 0xc761c23cu) ^ (a >> 19);
        a = (a + 0x165667b1u) + (a << 5);
        a = (a + 0xd3a2646cu) ^ (a << 9);
        a = (a + 0xfd7046c5u) + (a << 3);
        a = (a ^ 0xb55a4f09u) ^ (a >> 16);
        return a;
    }
};

using InstanceIdToObjectPtrHashMap =
    dense_hash_map_labelled<int32_t, Object*, kMemBaseObjectId, InstanceIDHashFunctor>;

// Null before Object::StaticInitialize and after Object::StaticDestroy.
InstanceIdToObjectPtrHashMap* GetInstanceIDMap();

// The identifiers no lookup may hand to the map: 0 (null) and the map's empty and deleted keys.
inline bool IsLookupableInstanceID(int32_t id)
{
    return id != 0 && id != -1 && id != -2;
}
