/*
 * Gives objects their instance IDs, the map from ID to pointer, their creation path and their
 * event lists. Produce runs a type's factory, sets the ID and the cached type index, then inserts
 * the object into the map; a loading-thread creation skips the insertion, which RegisterInstanceID
 * can make later on the main thread. StaticInitialize has to run before an object can be
 * registered. Creation and ID assignment share one mutex, and the NoLock variants leave taking it
 * to the caller. Label, hide flags, persistence and type index share m_Bits, so each setter masks
 * out its own field.
 */
#include "Runtime/BaseClasses/Object.h"

#include <climits>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/InstanceIDMap.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/TypeInfoManager.h"
#include "Runtime/BaseClasses/TypeRecords.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/StringFormat.h"

Mutex gCreateObjectMutex;

namespace
{
// Null until StaticInitialize; lookups treat that as an empty map, while registration fails.
InstanceIdToObjectPtrHashMap* gIDToPointer = nullptr;
// Run-time identifiers count down from here in steps of two; the first one handed out is -12.
int32_t gLowestInstanceID = -10;
ObjectDestroyedCallback gDestroyedCallback = nullptr;
constexpr size_t kInitialMapBuckets = 0x20000;

bool IsAssignableInstanceID(int32_t id)
{
    return IsLookupableInstanceID(id);
}
} // namespace

// Node of an object's singly linked callback list. The object owns its nodes, which are paired
// with ZELTA_MALLOC and ZELTA_FREE.
struct ObjectEventNode
{
    ObjectEventCallback callback;
    void* userData;
    ObjectEventNode* next;
};

InstanceIdToObjectPtrHashMap* GetInstanceIDMap()
{
    return gIDToPointer;
}

void LockObjectCreation()
{
    // Tries without blocking first; either way the mutex is held on return.
    if (!gCreateObjectMutex.TryLock())
        gCreateObjectMutex.Lock();
}

void UnlockObjectCreation()
{
    gCreateObjectMutex.Unlock();
}

ZELTA_DEFINE_OBJECT(Object, Object)

Object::Object(MemLabelId label, ObjectCreationMode)
{
    // The type index starts unassigned because a virtual call made here would still resolve to
    // Object, not to the derived class. CalculateCachedTypeIndex fills it in after construction.
    m_Bits =
        (static_cast<uint32_t>(label.identifier) & kLabelMask) | (kUnassignedTypeIndex << kTypeIndexShift);
}

Object::~Object()
{
    // Normally already detached by the low-level destruction; an object deleted before it was ever
    // registered still frees its event list.
    while (m_EventList != nullptr)
    {
        // The link has to be read before its node is freed.
        ObjectEventNode* next = m_EventList->next;
        ZELTA_FREE(kMemBaseObject, m_EventList);
        m_EventList = next;
    }
}

MemLabelId Object::GetMemoryLabel() const
{
    // Only the label's identifier is kept in m_Bits, so the second member of the result is null.
    return MemLabelId{static_cast<MemLabelIdentifier>(m_Bits & kLabelMask), nullptr};
}

void Object::SetHideFlags(int flags)
{
    // Clears the old field before setting the new one; flag bits outside kHideFlagsMask are
    // dropped rather than spilling into the neighbouring fields.
    m_Bits = (m_Bits & ~(kHideFlagsMask << kHideFlagsShift)) |
             ((static_cast<uint32_t>(flags) & kHideFlagsMask) << kHideFlagsShift);
}

size_t Object::GetRuntimeMemorySize() const
{
    const int32_t size = GetType()->size;
    // A negative size would turn into a huge value as size_t, so it counts as 0. Only the size
    // recorded for the type is reported.
    return size > 0 ? static_cast<size_t>(size) : 0;
}

namespace
{
Object::ScriptingHandleReleaser s_ScriptingHandleReleaser = nullptr;
}

void Object::SetScriptingHandleReleaser(ScriptingHandleReleaser releaser)
{
    s_ScriptingHandleReleaser = releaser;
}

void Object::SetCachedScriptingObject(ScriptingObjectPtr object)
{
    // The managed wrapper and its collector handle belong to the scripting layer, which sets the
    // handle once it exists; here the native side only remembers or forgets the wrapper.
    m_CachedScriptingObject = object;
    if (object == nullptr)
    {
        // Without the release the collector would keep the wrapper of a destroyed object forever.
        if (m_ScriptingHandle != 0 && s_ScriptingHandleReleaser != nullptr)
            s_ScriptingHandleReleaser(m_ScriptingHandle);
        // Zeroing the handle keeps a second call with null from releasing it again.
        m_ScriptingHandle = 0;
    }
}

void Object::SetIsPersistent(bool persistent)
{
    if (persistent)
        m_Bits |= kPersistentBit;
    else
        m_Bits &= ~kPersistentBit;
}

void Object::CalculateCachedTypeIndex()
{
    uint32_t index = GetTypeInfoVirtualInternal()->derivedFromInfo.typeIndex;
    // The field has 11 bits, so an index of 0x7FF or more is stored as unassigned instead of
    // losing its upper bits in the shift.
    if (index >= kUnassignedTypeIndex)
        index = kUnassignedTypeIndex;
    // Keeps the low 21 bits and replaces the rest: index 5 is stored as 0xA00000, and shifting
    // right by 21 gives 5 again.
    m_Bits = (m_Bits & ~(~0u << kTypeIndexShift)) | (index << kTypeIndexShift);
}

void Object::AddEvent(ObjectEventCallback callback, void* userData)
{
    // New nodes go to the front, so callbacks run newest first. Duplicates are not checked: a pair
    // added twice is called twice.
    ObjectEventNode* node =
        static_cast<ObjectEventNode*>(ZELTA_MALLOC(kMemBaseObject, sizeof(ObjectEventNode)));
    *node = {callback, userData, m_EventList};
    m_EventList = node;
}

void Object::RemoveEvent(ObjectEventCallback callback, void* userData)
{
    // Walking the links rather than the nodes lets the head be unlinked like any other node. Only
    // the first match goes, so a pair added twice needs two removals.
    for (ObjectEventNode** link = &m_EventList; *link != nullptr; link = &(*link)->next)
    {
        if ((*link)->callback == callback && (*link)->userData == userData)
        {
            ObjectEventNode* node = *link;
            *link = node->next;
            ZELTA_FREE(kMemBaseObject, node);
            return;
        }
    }
}

bool Object::HasEvent(ObjectEventCallback callback, const void* userData) const
{
    for (const ObjectEventNode* node = m_EventList; node != nullptr; node = node->next)
    {
        if (node->callback == callback && node->userData == userData)
            return true;
    }
    return false;
}

void Object::InvokeEvent(int kind)
{
    // A callback may remove itself or others: take the list first and free it afterwards.
    ObjectEventNode* list = m_EventList;
    // With the member list empty, a RemoveEvent from inside a callback cannot free a node this
    // loop is still walking.
    m_EventList = nullptr;
    for (ObjectEventNode* node = list; node != nullptr; node = node->next)
        node->callback(node->userData, this, kind);
    if (kind != kObjectEventDestroy)
    {
        // Put the list back in front of whatever the callbacks added.
        ObjectEventNode** tail = &list;
        while (*tail != nullptr)
            tail = &(*tail)->next;
        *tail = m_EventList;
        m_EventList = list;
        return;
    }
    // Destruction uses up the list. Nodes added by callbacks during this pass are on m_EventList,
    // not here, and are left for the destructor to free.
    while (list != nullptr)
    {
        ObjectEventNode* next = list->next;
        ZELTA_FREE(kMemBaseObject, list);
        list = next;
    }
}

void Object::StaticInitialize()
{
    if (gIDToPointer != nullptr)
        return;
    gIDToPointer = ZELTA_NEW(InstanceIdToObjectPtrHashMap, kMemBaseObject)(kInitialMapBuckets);
    // The dense map needs its empty key before the first insertion and its deleted key before the
    // first erase.
    gIDToPointer->set_empty_key(kEmptyKeyInstanceID);
    gIDToPointer->set_deleted_key(kDeletedKeyInstanceID);

    TypeRegistrationDesc desc;
    desc.type = &ZeltaTypes::Object;
    desc.init.className = "Object";
    desc.init.persistentTypeID = kClassObject;
    desc.init.size = sizeof(Object);
    desc.init.isAbstract = true;
    TypeManager::Get().RegisterType(desc);
}

void Object::StaticDestroy()
{
    // Frees the map only; the objects it points to are not deleted here.
    ZELTA_DELETE(gIDToPointer, kMemBaseObject);
}

Object* Object::IDToPointer(int32_t id)
{
    // Unusable IDs are turned away before the search, since the map's reserved keys must not be
    // looked up. No lock is taken.
    if (!IsLookupableInstanceID(id) || gIDToPointer == nullptr)
        return nullptr;
    auto found = gIDToPointer->find(id);
    return found == gIDToPointer->end() ? nullptr : found->second;
}

size_t Object::GetLoadedObjectCount()
{
    // Counts registered objects; one made for the loading thread is missing until it is inserted.
    return gIDToPointer == nullptr ? 0 : gIDToPointer->size();
}

int32_t Object::AllocateNextLowestInstanceID()
{
    // Run-time identifiers are never reused; running out is reported rather than wrapped around into
    // the positive identifiers of file objects.
    if (gLowestInstanceID < INT_MIN + 2)
    {
        FatalErrorString("Out of run-time instance identifiers.");
        return kNullInstanceID;
    }
    gLowestInstanceID -= 2;
    return gLowestInstanceID;
}

bool Object::InsertIntoMap(Object* object)
{
    // Only the main thread writes the map, so that its unlocked lookups never race with an insertion.
    if (!CurrentThread::IsMainThread())
    {
        AssertString("Objects may only be registered on the main thread; the loading thread creates "
                     "them with kObjectCreateFromLoadingThread.");
        return false;
    }
    if (gIDToPointer == nullptr)
    {
        AssertString("The identifier map does not exist: Object::StaticInitialize was not called.");
        return false;
    }
    const int32_t id = object->m_InstanceID;
    if (!IsAssignableInstanceID(id))
    {
        ErrorString(Format("Cannot register an object with the reserved instance ID %d.", id));
        return false;
    }
    auto inserted = gIDToPointer->insert(std::make_pair(id, object));
    // Inserting the same object again under its ID succeeds; only a different object under that ID
    // is an error, and the existing entry stays.
    if (!inserted.second && inserted.first->second != object)
    {
        ErrorString(Format("Instance ID %d is already taken by another object; the new %s is not registered.",
                           id, object->GetClassName()));
        return false;
    }
    return true;
}

bool Object::AllocateAndAssignInstanceIDNoLock(Object* object)
{
    // Overwrites whatever ID the object had, so this is for objects that are not in the map yet.
    object->m_InstanceID = AllocateNextLowestInstanceID();
    if (object->m_InstanceID == kNullInstanceID)
        return false;
    object->CalculateCachedTypeIndex();
    return InsertIntoMap(object);
}

bool Object::AllocateAndAssignInstanceID(Object* object)
{
    LockObjectCreation();
    const bool result = AllocateAndAssignInstanceIDNoLock(object);
    UnlockObjectCreation();
    return result;
}

bool Object::RegisterInstanceIDNoLock(Object* object)
{
    // The ID must already be set. The type index is refreshed before the object becomes reachable
    // through the map.
    object->CalculateCachedTypeIndex();
    return InsertIntoMap(object);
}

bool Object::RegisterInstanceID(Object* object)
{
    LockObjectCreation();
    const bool result = RegisterInstanceIDNoLock(object);
    UnlockObjectCreation();
    return result;
}

void Object::RegisterDestroyedCallback(ObjectDestroyedCallback callback)
{
    // There is one slot: a new callback replaces the previous one, and null clears it.
    gDestroyedCallback = callback;
}

ObjectDestroyedCallback GetObjectDestroyedCallback()
{
    return gDestroyedCallback;
}

namespace
{
// Produce reports a class without a factory once, not once per object of a scene.
void ReportMissingFactoryOnce(const RTTI* type)
{
    static dense_hash_map_labelled<int32_t, bool, kMemBaseObjectId> s_Reported;
    // Guards the static table, which different threads may reach through Produce.
    Mutex::AutoLock lock(gCreateObjectMutex);
    if (s_Reported.empty())
    {
        s_Reported.set_empty_key(-1);
        s_Reported.set_deleted_key(-2);
    }
    // Negative type IDs are left out because -1 and -2 are this table's reserved keys. The
    // insertion fails for an ID already present, which ends repeated reports.
    if (type->persistentTypeID < 0 || !s_Reported.insert(std::make_pair(type->persistentTypeID, true)).second)
        return;
    if (type->isAbstract)
        ErrorString(Format("Cannot create an object of the abstract class '%s'.", type->className));
    else
        ErrorString(Format("Cannot create an object of class '%s' (%d): its code is not part of this player.",
                           type->className, type->persistentTypeID));
}
} // namespace

Object* Object::Produce(const RTTI* type, int32_t instanceID, MemLabelId label, ObjectCreationMode mode)
{
    if (type == nullptr)
        return nullptr;
    if (type->factory == nullptr)
    {
        ReportMissingFactoryOnce(type);
        return nullptr;
    }
    if (instanceID != kNullInstanceID && !IsAssignableInstanceID(instanceID))
    {
        ErrorString(Format("Cannot create an object with the reserved instance ID %d.", instanceID));
        return nullptr;
    }
    // Off the main thread every creation behaves as a loading-thread creation: the main thread
    // registers the object later.
    if (mode != kObjectCreateFromLoadingThread && !CurrentThread::IsMainThread())
    {
        AssertString("Objects created off the main thread must use kObjectCreateFromLoadingThread.");
        mode = kObjectCreateFromLoadingThread;
    }
    // The mode is final by now, so this test and the one before unlocking agree.
    if (mode != kObjectCreateNoLock)
        LockObjectCreation();
    Object* object = nullptr;
    // A loading-thread creation skips the duplicate check; a clash then shows up when the object
    // is registered.
    if (instanceID != kNullInstanceID && mode != kObjectCreateFromLoadingThread &&
        IDToPointer(instanceID) != nullptr)
        ErrorString(Format("Cannot create a %s with instance ID %d: an object with that ID already exists.",
                           type->className, instanceID));
    else
    {
        object = type->factory(label, mode);
        if (object != nullptr)
        {
            // A null ID asks for a fresh run-time one; any other value is used as given.
            object->m_InstanceID =
                instanceID != kNullInstanceID ? instanceID : AllocateNextLowestInstanceID();
            object->CalculateCachedTypeIndex();
            // A loading-thread object counts as complete without being in the map, so the caller
            // still has to get it registered.
            const bool ok = object->m_InstanceID != kNullInstanceID &&
                            (mode == kObjectCreateFromLoadingThread || InsertIntoMap(object));
            if (!ok)
            {
                // An object that got no ID or could not be inserted is deleted, so the caller
                // receives null rather than an unreachable object.
                delete_internal(object, label);
                object = nullptr;
            }
        }
    }
    if (mode != kObjectCreateNoLock)
        UnlockObjectCreation();
    return object;
}

Object* Object::Produce(int32_t classID, int32_t instanceID, MemLabelId label, ObjectCreationMode mode)
{
    // An ID for which the lookup yields null produces null without a report.
    return Produce(TypeManager::Get().ClassIDToTypeInfo(classID), instanceID, label, mode);
}
