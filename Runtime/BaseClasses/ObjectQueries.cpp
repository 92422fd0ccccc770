/*
 * Answers which live objects match a set of types, and how an identifier leads to an object. The
 * type queries all end in one walk over the identifier map and append to the caller's list without
 * clearing it. The identifier lookups involve the persistent manager for positive identifiers
 * only, since objects with other identifiers do not live in files.
 */
#include "Runtime/BaseClasses/ObjectQueries.h"

#include <algorithm>

#include "Runtime/BaseClasses/InstanceIDMap.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/PersistentObjectLoader.h"
#include "Runtime/BaseClasses/TypeInfoManager.h"
#include "Runtime/Threads/Mutex.h"

namespace
{
// Calls visit at most once per object, in the map's own order. The map is being iterated
// meanwhile, so visit must not create or destroy objects.
template <class Visit>
void ForEachObjectOfTypes(const RTTI* const* types, size_t typeCount, Visit visit)
{
    InstanceIdToObjectPtrHashMap* map = GetInstanceIDMap();
    if (map == nullptr)
        return;
    for (const auto& entry : *map)
    {
        Object* object = entry.second;
        if (object == nullptr)
            continue;
        for (size_t i = 0; i < typeCount; ++i)
        {
            if (object->IsDerivedFrom(types[i]))
            {
                visit(object);
                // Without the break, an object would be listed twice when both its own type and a
                // base of it are asked for.
                break;
            }
        }
    }
}
} // namespace

void FindObjectsOfTypes(const RTTI* const* types, size_t typeCount, ObjectList& list, bool sorted)
{
    // Only the entries appended here are sorted: with 3 entries already in the list, sorting
    // starts at index 3 and those 3 keep their places.
    const size_t first = list.size();
    ForEachObjectOfTypes(types, typeCount, [&](Object* object) { list.push_back(object); });
    if (sorted)
        std::sort(list.begin() + first, list.end(),
                  [](const Object* a, const Object* b) { return a->GetInstanceID() < b->GetInstanceID(); });
}

void FindInstanceIDsOfTypes(const RTTI* const* types, size_t typeCount, InstanceIDList& list, bool sorted)
{
    const size_t first = list.size();
    ForEachObjectOfTypes(types, typeCount, [&](Object* object) { list.push_back(object->GetInstanceID()); });
    if (sorted)
        std::sort(list.begin() + first, list.end());
}

void FindObjectsOfType(const RTTI* type, ObjectList& list, bool sorted)
{
    if (type != nullptr)
        FindObjectsOfTypes(&type, 1, list, sorted);
}

void FindInstanceIDsOfType(const RTTI* type, InstanceIDList& list, bool sorted)
{
    if (type != nullptr)
        FindInstanceIDsOfTypes(&type, 1, list, sorted);
}

void FindInstanceIDsOfClassIDs(const int32_t* classIDs, size_t count, InstanceIDList& list, bool sorted)
{
    std::vector<const RTTI*, stl_allocator<const RTTI*, kMemTempAllocId>> types;
    for (size_t i = 0; i < count; ++i)
    {
        // Class IDs without a type record are dropped. If none remains, the type count is 0 and
        // nothing is appended.
        if (const RTTI* type = TypeManager::Get().ClassIDToTypeInfo(classIDs[i]))
            types.push_back(type);
    }
    FindInstanceIDsOfTypes(types.data(), types.size(), list, sorted);
}

bool IsObjectAvailable(int32_t instanceID)
{
    if (Object::IDToPointer(instanceID) != nullptr)
        return true;
    PersistentObjectLoader* loader = GetPersistentObjectLoader();
    return instanceID > 0 && loader != nullptr && loader->IsObjectAvailable(instanceID);
}

void CheckInstanceIDsLoaded(int32_t* instanceIDs, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        // Zeroed in place, so the remaining identifiers keep their positions in the array.
        if (Object::IDToPointer(instanceIDs[i]) != nullptr)
            instanceIDs[i] = 0;
    }
}

Object* InstanceIDToObjectPartiallyLoadedThreadSafe(int32_t instanceID, bool threaded)
{
    if (!threaded)
        return InstanceIDToObject(instanceID);
    Object* object;
    {
        // The lock covers the map lookup alone and is released before the loader, which works
        // under its own locks, is called.
        Mutex::AutoLock lock(gCreateObjectMutex);
        object = Object::IDToPointer(instanceID);
    }
    if (object != nullptr || instanceID < 1)
        return object;
    PersistentObjectLoader* loader = GetPersistentObjectLoader();
    return loader != nullptr ? loader->ReadObjectThreaded(instanceID) : nullptr;
}

Object* PreallocateObjectFromPersistentManager(int32_t instanceID, bool threaded)
{
    if (instanceID == 0)
        return nullptr;
    PersistentObjectLoader* loader = GetPersistentObjectLoader();
    // Without a loader, or for a negative identifier, there is no file to fill a shell from, so
    // this falls back to the plain lookup.
    if (loader == nullptr || instanceID < 1)
        return InstanceIDToObjectPartiallyLoadedThreadSafe(instanceID, threaded);
    return loader->PreallocateObject(instanceID, threaded);
}
