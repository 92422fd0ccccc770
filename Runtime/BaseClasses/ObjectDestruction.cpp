/*
 * Destroys single objects in two halves: one on the main thread that announces the destruction and
 * unregisters the identifier, then one that runs the destructor and frees the memory. The entry
 * points differ in what they first tell the persistent manager; after that both halves run under
 * the creation lock. The global restriction bits are stored here too, but the functions here do
 * not consult them.
 */
#include "Runtime/BaseClasses/ObjectDestruction.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/InstanceIDMap.h"
#include "Runtime/BaseClasses/PersistentObjectLoader.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Threads/CurrentThread.h"

namespace
{
int gExecutionRestrictions = kNoRestriction;
}

// Replaces the whole set instead of adding to it, and returns the old set so that the caller can
// restore it afterwards.
int SetExecutionRestrictions(int restrictions)
{
    const int previous = gExecutionRestrictions;
    gExecutionRestrictions = restrictions;
    return previous;
}

int GetExecutionRestrictions()
{
    return gExecutionRestrictions;
}

void DeleteObjectInternalBeforeFree(Object* object)
{
    Assert(CurrentThread::IsMainThread());
    // The memory statistics are told by the memory manager when the memory is freed.
    object->InvokeEvent(kObjectEventDestroy);
    // Read before the identifier is reset below, because the map lookup and the callback both need
    // it.
    const int32_t id = object->GetInstanceID();
    if (InstanceIdToObjectPtrHashMap* map = GetInstanceIDMap(); map != nullptr && IsLookupableInstanceID(id))
    {
        auto found = map->find(id);
        // Only this object's own entry: a shell registered under the same identifier stays.
        if (found != map->end() && found->second == object)
            map->erase(found);
    }
    if (ObjectDestroyedCallback callback = GetObjectDestroyedCallback())
        callback(id);
    object->MainThreadCleanup();
    object->SetInstanceID(Object::kNullInstanceID);
    if (object->GetCachedScriptingObject() != nullptr)
        object->SetCachedScriptingObject(nullptr);
}

void DeleteObjectInternalFree(Object* object)
{
    const MemLabelId label = object->GetMemoryLabel();
    delete_internal(object, label);
}

namespace
{
void DeleteObjectInternal(Object* object)
{
    LockObjectCreation();
    DeleteObjectInternalBeforeFree(object);
    DeleteObjectInternalFree(object);
    UnlockObjectCreation();
}
} // namespace

void DestroySingleObject(Object* object)
{
    if (object == nullptr)
        return;
    if (object->IsPersistent())
    {
        // Must come before the deletion, which resets the identifier the loader is given here.
        if (PersistentObjectLoader* loader = GetPersistentObjectLoader())
            loader->MakeObjectUnpersistent(object->GetInstanceID(), true);
    }
    DeleteObjectInternal(object);
}

void UnloadObject(Object* object)
{
    if (object != nullptr)
        DeleteObjectInternal(object);
}

void DestroyWithoutLoadingButDontDestroyFromFile(int32_t instanceID)
{
    // The file location is forgotten even when the object is not in memory; UnloadObject then
    // accepts the null lookup result.
    if (PersistentObjectLoader* loader = GetPersistentObjectLoader(); loader != nullptr && instanceID > 0)
        loader->MakeObjectUnpersistent(instanceID, false);
    UnloadObject(Object::IDToPointer(instanceID));
}
