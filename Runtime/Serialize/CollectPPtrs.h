#pragma once
// The closure of an object's strong references (kMetaStrongReference), the object itself included.
#include <cstdint>
#include <set>
#include <vector>

#include "Runtime/Allocator/STLAllocator.h"

class Object;

using InstanceIDSet = std::set<int32_t, std::less<int32_t>, stl_allocator<int32_t, kMemSerializationId>>;
using ObjectPointerList = std::vector<Object*, stl_allocator<Object*, kMemSerializationId>>;

// Adds the identifiers to `ids`, loading referenced objects when needed. Reference chains of any
// length are followed without recursion.
void CollectPPtrs(Object& object, InstanceIDSet& ids);
// The same as objects in ascending identifier order; identifiers that do not resolve are dropped.
void CollectPPtrs(Object& object, ObjectPointerList& objects);
