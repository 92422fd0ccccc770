/*
 * Turns instance identifiers into objects, first from memory and then through the one registered
 * loader, and offers type checks that accept null. The loader pointer is global state shared with
 * the other object code; it is only borrowed, so replacing it deletes nothing.
 */
#include "Runtime/BaseClasses/PPtr.h"

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/PersistentObjectLoader.h"

namespace
{
PersistentObjectLoader* gPersistentObjectLoader = nullptr;
}

void SetPersistentObjectLoader(PersistentObjectLoader* loader)
{
    gPersistentObjectLoader = loader;
}

PersistentObjectLoader* GetPersistentObjectLoader()
{
    return gPersistentObjectLoader;
}

Object* InstanceIDToObject(int32_t instanceID)
{
    if (Object* object = Object::IDToPointer(instanceID))
        return object;
    // Run-time objects (identifiers below 1) that are not in the map no longer exist.
    if (instanceID < 1 || gPersistentObjectLoader == nullptr)
        return nullptr;
    return gPersistentObjectLoader->ReadObject(instanceID);
}

bool IsObjectOfType(const Object* object, const RTTI* type)
{
    return object != nullptr && object->IsDerivedFrom(type);
}

Object* InstanceIDToObjectOfType(int32_t instanceID, const RTTI* type)
{
    // The type is checked after the lookup, so an object of the wrong type may have been loaded
    // although null is returned.
    Object* object = InstanceIDToObject(instanceID);
    return IsObjectOfType(object, type) ? object : nullptr;
}

int32_t GetObjectInstanceID(const Object* object)
{
    return object != nullptr ? object->GetInstanceID() : 0;
}
