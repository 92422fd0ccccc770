// Reading objects: on demand on the main thread, one at a time or in batches on the loading thread.
// Objects are produced with the loading-thread creation mode and stay out of the identifier map
// until integration, so no other thread sees a half-read object through an identifier lookup.
#include "Runtime/Serialize/PersistentManager.h"

#include <algorithm>

#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Core/FormatString.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/Remapper.h"
#include "Runtime/Serialize/SerializationSafetyCheck.h"
#include "Runtime/Serialize/SerializedFile.h"

namespace
{
// ReadObject reports this when the calling thread is already inside a read; the dereference that
// caused it then gets null.
const char kRecursiveSerializationMessage[] = "Recursive Serialization is not supported. You can't "
                                              "dereference a PPtr while loading. (Constructors of C# "
                                              "classes may not load objects either. See stacktrace.)";
}

// Tries the cheapest source first: the identifier map, then a finished queue entry, then a read
// from the file under the manager mutex. Null means the identifier could not be resolved or read,
// or the call came from inside a read.
Object* PersistentManager::ReadObject(int32_t instanceID)
{
    if (Object* alive = Object::IDToPointer(instanceID))
        return alive;

    // Integrating an object the loading thread already finished needs only the integration mutex:
    // the main thread does not wait for the rest of the loading thread's batch. A dereference from
    // inside a read still wakes the object as a normal wake-up (its AwakeFromLoad may call the engine).
    m_IntegrationMutex.Lock();
    // The callee releases the mutex on both of its paths, so there is no unlock here. A scoped
    // lock would not do: the mutex has to be free before the object's AwakeFromLoad runs.
    if (Object* integrated = IntegrateObjectAndUnlockIntegrationMutex(instanceID))
        return integrated;

    bool recursive = false;
    Object* object = nullptr;
    {
        // This block ends before the error report and the integration below, so this hold on the
        // manager mutex is gone by the time objects are woken.
        Mutex::AutoLock lock(m_Mutex);
        // The manager mutex is recursive: holding a reading name space here means this thread is
        // inside a read.
        recursive = m_ActiveNameSpace[0] != -1;
        if (!recursive)
            object = ReadObjectThreaded(instanceID);
    }
    if (recursive)
    {
        ErrorString(kRecursiveSerializationMessage);
        return nullptr;
    }
    // The object just read is still only in the activation queue. This call also reads the shells
    // its references left behind, then registers and wakes them together.
    if (object != nullptr)
        LoadAndIntegrateAllPreallocatedObjects();
    return object;
}

// Checks the activation queue before touching the file, so an identifier that is already queued is
// not read twice. The result is not registered or woken yet: the caller has to integrate it.
Object* PersistentManager::ReadObjectThreaded(int32_t instanceID)
{
    Mutex::AutoLock lock(m_Mutex);
    {
        // The integration mutex is taken inside the manager mutex, and the other reading functions
        // keep that order; reversing it in one place could deadlock. It is dropped before the read
        // so that the main thread can integrate meanwhile.
        Mutex::AutoLock integrationLock(m_IntegrationMutex);
        ActivationQueue::iterator queued = m_ActivationQueue.find(instanceID);
        if (queued != m_ActivationQueue.end())
        {
            // Only a completed read is handed out. A started one that is not complete is either this
            // thread's own read (a recursion) or a read that failed half-way.
            if (queued->second.completedThreadAwake)
                return queued->second.object;
            if (queued->second.loadStarted)
                return nullptr;
        }
    }
    SerializedObjectIdentifier identifier;
    if (!m_Remapper->InstanceIDToSerializedObjectIdentifier(instanceID, identifier))
        return nullptr;
    SerializedFile* file = GetFileHolding(identifier);
    if (file == nullptr)
        return nullptr;
    return ReadAndActivateObjectThreaded(instanceID, identifier, *file, true, nullptr);
}

// Creates an empty object of the class the file records for this local identifier; its data is not
// read here. Missing produce data gives a quiet null, while a class that cannot be created is
// reported.
Object* PersistentManager::ProduceObjectInternal(SerializedFile& file, int64_t localIdentifier,
                                                 int32_t instanceID, ObjectCreationMode mode)
{
    int32_t classID = -1;
    LocalSerializedObjectIdentifier script;
    MemLabelId label = kMemBaseObject;
    if (!file.GetProduceData(localIdentifier, classID, script, label))
        return nullptr;
    Object* object = Object::Produce(classID, instanceID, label, mode);
    if (object == nullptr)
    {
        ErrorString(FormatString("Could not produce class with ID %d.", classID));
        return nullptr;
    }
    return object;
}

// Returns the queued object for the identifier or produces and queues a new one. The lookup and
// the insertion are separate holds of the integration mutex, so callers must hold the manager
// mutex throughout; otherwise two threads could both miss the entry and produce the object twice.
Object* PersistentManager::CreateThreadActivationQueueEntry(SerializedFile& file, int64_t localIdentifier,
                                                            int32_t instanceID, bool loadStarted)
{
    // Only the object leaves the integration mutex: the main thread erases entries meanwhile, and
    // this thread's next insertion may move them all.
    {
        Mutex::AutoLock integrationLock(m_IntegrationMutex);
        ActivationQueue::iterator queued = m_ActivationQueue.find(instanceID);
        if (queued != m_ActivationQueue.end())
        {
            // Or-ing lets the flag go up but not down: a preallocated shell (false) becomes
            // started when its read begins, and a later preallocation passing false leaves a
            // started entry started.
            queued->second.loadStarted |= loadStarted;
            return queued->second.object;
        }
    }
    Object* object = ProduceObjectInternal(file, localIdentifier, instanceID, kObjectCreateFromLoadingThread);
    if (object == nullptr)
        return nullptr;
    SerializedObjectIdentifier identifier;
    if (m_Remapper->InstanceIDToSerializedObjectIdentifier(instanceID, identifier))
    {
        // Flags stored by SetFileHideFlags reach an object when it is produced; 0 leaves the
        // object's own flags untouched.
        const int hideFlags = m_Streams[identifier.serializedFileIndex].hideFlags;
        if (hideFlags != 0)
            object->SetHideFlags(hideFlags);
    }
    Mutex::AutoLock integrationLock(m_IntegrationMutex);
    // The entry is not marked completed here. Until PostReadActivationQueue does that, integration
    // passes over it.
    ThreadedAwakeData& data = m_ActivationQueue[instanceID];
    data.object = object;
    data.loadStarted = loadStarted;
    return object;
}

// Queues the object, fills it from the file, runs its threaded awake and only then marks it
// completed. An existing shell is filled in place, so pointers handed out by PreallocateObject
// stay good.
Object* PersistentManager::ReadAndActivateObjectThreaded(int32_t instanceID,
                                                         const SerializedObjectIdentifier& identifier,
                                                         SerializedFile& file, bool isPersistent,
                                                         LoadProgress* progress)
{
    Object* object =
        CreateThreadActivationQueueEntry(file, identifier.localIdentifierInFile, instanceID, true);
    if (object == nullptr)
        return nullptr;
    // While this index is set, ReadObject on the same thread recognises a recursive call. The
    // earlier value is put back instead of -1, so a read begun inside another leaves the outer one
    // marked.
    const int32_t previous = m_ActiveNameSpace[0];
    m_ActiveNameSpace[0] = identifier.serializedFileIndex;
    bool didSafeRead = false;
    const TypeTree* typeTree = nullptr;
    {
        SerializationSafetyScope reading;
        typeTree = file.ReadObject(identifier.localIdentifierInFile, kObjectCreateFromLoadingThread,
                                   isPersistent, &didSafeRead, *object);
    }
    m_ActiveNameSpace[0] = previous;
    object->SetIsPersistent(isPersistent);
    object->AwakeFromLoadThreaded();
    // Has to follow the persistence flag and the threaded awake: once the entry is completed, the
    // main thread may register and wake the object at any moment.
    PostReadActivationQueue(instanceID, typeTree, didSafeRead);
    if (progress != nullptr)
    {
        ++progress->processedItems;
        if (progress->objectLoaded != nullptr)
            progress->objectLoaded(progress->userData, *object);
    }
    return object;
}

// Looks the entry up afresh, since the queue may have changed during the read. The three fields
// are written in one hold of the mutex, so integration cannot see a completed entry without its
// type tree and safe-load result.
void PersistentManager::PostReadActivationQueue(int32_t instanceID, const TypeTree* typeTree, bool safeLoaded)
{
    Mutex::AutoLock integrationLock(m_IntegrationMutex);
    ActivationQueue::iterator queued = m_ActivationQueue.find(instanceID);
    if (queued == m_ActivationQueue.end())
        return;
    queued->second.typeTree = typeTree;
    queued->second.safeLoaded = safeLoaded;
    queued->second.completedThreadAwake = true;
}

// Hands out an object whose data may not have been read yet, so that references can point to it.
// The threaded flag only skips the early map lookup; the other path repeats that lookup under the
// locks.
Object* PersistentManager::PreallocateObject(int32_t instanceID, bool threaded)
{
    if (!threaded)
    {
        if (Object* alive = Object::IDToPointer(instanceID))
            return alive;
    }
    return PreallocateObjectThreaded(instanceID);
}

Object* PersistentManager::PreallocateObjectThreaded(int32_t instanceID)
{
    // Held from the lookup to the insertion, so no other thread can queue the same identifier in
    // between.
    Mutex::AutoLock lock(m_Mutex);
    // A second object under a live or queued identifier would replace the first in the map.
    if (Object* existing = GetPartiallyLoadedObject(instanceID))
        return existing;
    SerializedObjectIdentifier identifier;
    if (!m_Remapper->InstanceIDToSerializedObjectIdentifier(instanceID, identifier))
        return nullptr;
    SerializedFile* file = GetFileHolding(identifier);
    if (file == nullptr)
        return nullptr;
    // Passing false leaves the entry unstarted, which is how
    // LoadRemainingPreallocatedObjectsInternal finds it later.
    return CreateThreadActivationQueueEntry(*file, identifier.localIdentifierInFile, instanceID, false);
}

// Overwrites identifiers that need no read with 0 and keeps their positions, so the array still
// lines up with a parallel list of local identifiers. With 8 queued and 9 in the map, {5, 8, 9}
// becomes {5, 0, 0}. A shell that is only preallocated counts as queued.
void PersistentManager::CheckInstanceIDsLoaded(int32_t* instanceIDs, int count)
{
    if (count <= 0)
        return;
    InstanceIDArray queued(kMemTempAlloc);
    {
        // The queue must be looked at before the map. An object integrated after this snapshot was
        // still seen in the queue, and one integrated before it is already registered. In the
        // reverse order, an object moving between the two checks would be missed and read again.
        Mutex::AutoLock integrationLock(m_IntegrationMutex);
        queued.reserve(m_ActivationQueue.size());
        for (const auto& entry : m_ActivationQueue)
            queued.push_back(entry.first);
    }
    // Sorting the copy allows a binary search for each identifier without holding the integration
    // mutex.
    std::sort(queued.begin(), queued.end());
    for (int i = 0; i < count; ++i)
    {
        if (std::binary_search(queued.begin(), queued.end(), instanceIDs[i]))
            instanceIDs[i] = 0;
    }
    // The identifier map is written only under the creation lock; this may run on the loading thread.
    LockObjectCreation();
    for (int i = 0; i < count; ++i)
    {
        if (instanceIDs[i] != 0 && Object::IDToPointer(instanceIDs[i]) != nullptr)
            instanceIDs[i] = 0;
    }
    UnlockObjectCreation();
}

void PersistentManager::LoadObjectsThreaded(const int32_t* instanceIDs, int count, LoadProgress* progress)
{
    Mutex::AutoLock lock(m_Mutex);
    // Works on a copy because the check below zeroes entries, and the caller's list is const. With
    // a count of 0 or less the copy stays empty, but shells queued earlier are still read at the
    // end.
    InstanceIDArray ids(kMemTempAlloc);
    if (count > 0)
        ids.assign(instanceIDs, instanceIDs + count);
    CheckInstanceIDsLoaded(ids.data(), static_cast<int>(ids.size()));
    for (int32_t id : ids)
    {
        if (id == 0)
            continue;
        // Abort is tested between objects, so a read that has begun runs to its end.
        if (m_Abort.load())
            break;
        SerializedObjectIdentifier identifier;
        if (!m_Remapper->InstanceIDToSerializedObjectIdentifier(id, identifier))
            continue;
        if (SerializedFile* file = GetFileHolding(identifier))
            ReadAndActivateObjectThreaded(id, identifier, *file, true, progress);
    }
    LoadRemainingPreallocatedObjectsInternal();
}

// A count of -1 loads the whole file and fills localIDs; otherwise the first count entries of
// localIDs are read. Afterwards instanceIDs matches localIDs by position, with 0 where an object
// was already loaded or queued. True means that the file was open and the list valid, not that
// each object was read.
bool PersistentManager::LoadFileCompletelyThreaded(const char* path, LocalIDArray& localIDs,
                                                   InstanceIDArray& instanceIDs, int count,
                                                   bool preallocateIDs, LoadProgress* progress)
{
    Mutex::AutoLock lock(m_Mutex);
    const int32_t fileIndex = InsertPathNameInternal(path, true);
    SerializedFile* file = GetSerializedFileInternal(fileIndex);
    if (file == nullptr)
        return false;
    if (count == -1)
    {
        localIDs.clear();
        file->GetAllFileIDs(localIDs);
        count = static_cast<int>(localIDs.size());
        if (progress != nullptr)
            progress->totalItems += count;
    }
    else if (count < 0 || static_cast<size_t>(count) > localIDs.size())
    {
        ErrorString("Object list for a file load is shorter than its count");
        return false;
    }
    // The entries may start uninitialized because the loop below writes each of them before they
    // are read.
    instanceIDs.resize_uninitialized(count);

    bool ranged = false;
    if (preallocateIDs && count > 0)
    {
        // The largest local identifier tells the remapper how far the range must reach. The count
        // test above matters here, since max_element on an empty range must not be dereferenced.
        const int64_t highest = *std::max_element(localIDs.begin(), localIDs.begin() + count);
        int32_t first = 0, last = 0;
        // A range the identifiers cannot hold falls back to the maps.
        ranged = m_Remapper->PreallocateIDs(highest, fileIndex, first, last);
    }
    for (int i = 0; i < count; ++i)
        instanceIDs[i] =
            m_Remapper->GetOrGenerateInstanceID(SerializedObjectIdentifier(fileIndex, localIDs[i]));
    CheckInstanceIDsLoaded(instanceIDs.data(), count);

    const StreamNameSpace& nameSpace = m_Streams[fileIndex];
    for (int i = 0; i < count; ++i)
    {
        if (instanceIDs[i] == 0 || IsDestroyed(nameSpace, localIDs[i]))
            continue;
        if (m_Abort.load())
            break;
        // Objects read with preallocated identifiers are marked as not persistent.
        ReadAndActivateObjectThreaded(instanceIDs[i], SerializedObjectIdentifier(fileIndex, localIDs[i]),
                                      *file, !preallocateIDs, progress);
    }
    LoadRemainingPreallocatedObjectsInternal();
    // Cleared only after the remaining shells have been read, because their lookups still go
    // through the remapper.
    if (ranged)
        m_Remapper->ClearPreallocateIDs();
    return true;
}

// Runs both halves on the calling thread: the read, then the integration. The integration covers
// completed objects queued by other loads too, and it runs even if this file failed to load.
bool PersistentManager::LoadFileCompletely(const char* path)
{
    LocalIDArray localIDs(kMemTempAlloc);
    InstanceIDArray instanceIDs(kMemTempAlloc);
    const bool loaded = LoadFileCompletelyThreaded(path, localIDs, instanceIDs, -1, false, nullptr);
    IntegrateAllThreadedObjects();
    return loaded;
}

// Reads the shells that nobody has started. The loop can end because each pass either marks an
// entry started or erases it. On abort the unstarted shells stay queued.
void PersistentManager::LoadRemainingPreallocatedObjectsInternal()
{
    Mutex::AutoLock lock(m_Mutex);
    // Reading may preallocate further objects: repeat until none is left.
    for (;;)
    {
        InstanceIDArray pending(kMemTempAlloc);
        {
            Mutex::AutoLock integrationLock(m_IntegrationMutex);
            for (const auto& entry : m_ActivationQueue)
            {
                if (!entry.second.loadStarted)
                    pending.push_back(entry.first);
            }
        }
        if (pending.empty() || m_Abort.load())
            return;
        for (int32_t id : pending)
        {
            SerializedObjectIdentifier identifier;
            SerializedFile* file = m_Remapper->InstanceIDToSerializedObjectIdentifier(id, identifier)
                                       ? GetFileHolding(identifier)
                                       : nullptr;
            if (file != nullptr)
            {
                // Null progress: objects pulled in by references are not counted as processed
                // items of the load.
                ReadAndActivateObjectThreaded(id, identifier, *file, true, nullptr);
                continue;
            }
            // Its identity was lost meanwhile: the shell can never be filled in.
            Object* shell = nullptr;
            {
                // The entry is erased under the mutex and the shell deleted after it is released,
                // so other threads can no longer find the shell through the queue when it is
                // freed.
                Mutex::AutoLock integrationLock(m_IntegrationMutex);
                ActivationQueue::iterator queued = m_ActivationQueue.find(id);
                if (queued != m_ActivationQueue.end())
                {
                    shell = queued->second.object;
                    m_ActivationQueue.erase(queued);
                }
            }
            if (shell != nullptr)
                DeleteObjectInternalFree(shell);
        }
    }
}

// Reading comes first, so that objects woken by the integration find the ones they refer to
// already filled in.
void PersistentManager::LoadAndIntegrateAllPreallocatedObjects()
{
    LoadRemainingPreallocatedObjectsInternal();
    IntegrateAllThreadedObjects();
}
