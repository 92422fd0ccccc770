#pragma once
// Type-filtered queries over every live object, and the identifier lookups that may involve the
// persistent manager.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/BaseClasses/BaseClassesFwd.h"

using ObjectList = std::vector<Object*, stl_allocator<Object*, kMemBaseObjectId>>;
using InstanceIDList = std::vector<int32_t, stl_allocator<int32_t, kMemBaseObjectId>>;

void FindObjectsOfType(const RTTI* type, ObjectList& list, bool sorted = false);
void FindInstanceIDsOfType(const RTTI* type, InstanceIDList& list, bool sorted = false);
void FindObjectsOfTypes(const RTTI* const* types, size_t typeCount, ObjectList& list, bool sorted = false);
void FindInstanceIDsOfTypes(const RTTI* const* types, size_t typeCount, InstanceIDList& list,
                            bool sorted = false);
void FindInstanceIDsOfClassIDs(const int32_t* classIDs, size_t count, InstanceIDList& list,
                               bool sorted = false);

// In the map with an object, or available from a file.
bool IsObjectAvailable(int32_t instanceID);
// Replaces every identifier that is loaded by 0, leaving the ones still to load.
void CheckInstanceIDsLoaded(int32_t* instanceIDs, size_t count);
Object* InstanceIDToObjectPartiallyLoadedThreadSafe(int32_t instanceID, bool threaded);
Object* PreallocateObjectFromPersistentManager(int32_t instanceID, bool threaded);
