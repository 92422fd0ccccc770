/*
 * Answers identity and type questions about objects in serialized files, and creates and removes
 * the global manager. Most queries take the manager mutex, turn an instance identifier into a file
 * index and local identifier through the remapper, and then ask the file that holds the object.
 * References inside a file use that file's own numbering, which a pair of maps per file translates
 * to and from global indices. Those translations depend on the active name space, which has to be
 * set before a file's references are read or written.
 */
#include "Runtime/Serialize/PersistentManager.h"

#include "Runtime/Allocator/AllocationRoots.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Serialize/Remapper.h"
#include "Runtime/Serialize/SerializedFile.h"

namespace
{
PersistentManager* gPersistentManager = nullptr;
}

PersistentManager::PersistentManager()
{
    m_Remapper = ZELTA_NEW_AS_ROOT(Remapper, kMemPersistentManager, "PersistentManager", "Remapper")();
    pop_allocation_root();
    // A dense hash map needs its empty key before the first insertion and its deleted key before
    // the first erase. Both values are reserved by this, so neither -1 nor -2 can be used as an
    // instance identifier in the queue.
    m_ActivationQueue.set_empty_key(-1);
    m_ActivationQueue.set_deleted_key(-2);
}

PersistentManager::~PersistentManager()
{
    // The derived part is already destroyed here, so nothing reached from this call may use the
    // pure virtual path methods.
    UnloadStreams();
    ZELTA_DELETE(m_Remapper, kMemPersistentManager);
}

// Grows the three deques together, so one global file index is valid in all of them.
void PersistentManager::AddStream()
{
    m_Streams.emplace_back();
    m_LocalToGlobal.emplace_back();
    m_GlobalToLocal.emplace_back();
}

PersistentManager::StreamNameSpace* PersistentManager::GetStreamNameSpaceInternal(const char* path)
{
    // Registers the path when it is new, so asking for a name space can add a file index.
    return GetStreamNameSpaceInternal(InsertPathNameInternal(path, true));
}

// --- Identity ---------------------------------------------------------------------------------------

bool PersistentManager::InstanceIDToSerializedObjectIdentifier(int32_t instanceID,
                                                               SerializedObjectIdentifier& out)
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Remapper->InstanceIDToSerializedObjectIdentifier(instanceID, out);
}

int32_t
PersistentManager::SerializedObjectIdentifierToInstanceID(const SerializedObjectIdentifier& identifier)
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Remapper->GetOrGenerateInstanceID(identifier);
}

int32_t PersistentManager::GetInstanceIDFromPathAndFileID(const char* path, int64_t localIdentifier)
{
    Mutex::AutoLock lock(m_Mutex);
    // A path not seen before gets an index here, so an identifier can be handed out before
    // anything from that file is loaded.
    const int32_t fileIndex = InsertPathNameInternal(path, true);
    return m_Remapper->GetOrGenerateInstanceID(SerializedObjectIdentifier(fileIndex, localIdentifier));
}

int64_t PersistentManager::GetLocalFileID(int32_t instanceID)
{
    SerializedObjectIdentifier identifier;
    InstanceIDToSerializedObjectIdentifier(instanceID, identifier);
    return identifier.localIdentifierInFile;
}

ZeltaStr PersistentManager::GetPathName(int32_t instanceID)
{
    Mutex::AutoLock lock(m_Mutex);
    SerializedObjectIdentifier identifier;
    if (!m_Remapper->InstanceIDToSerializedObjectIdentifier(instanceID, identifier))
        return ZeltaStr();
    // Gives the path as it was first registered, not the lower-cased key.
    return PathIDToPathNameInternal(identifier.serializedFileIndex);
}

void PersistentManager::SetActiveNameSpace(int32_t fileIndex, int which)
{
    m_ActiveNameSpace[which] = fileIndex;
}

int32_t
PersistentManager::LocalSerializedObjectIdentifierToInstanceID(const LocalSerializedObjectIdentifier& local)
{
    // A local identifier of 0 is the null reference whatever the file index says, so it needs
    // neither the lock nor an active name space.
    if (local.localIdentifierInFile == 0)
        return 0;
    Mutex::AutoLock lock(m_Mutex);
    const int32_t reading = m_ActiveNameSpace[0];
    if (reading == -1)
        return 0;
    // Index 0 is the file being read and is not stored in the map, whose entries are externals.
    // While file 5 is read, the pair (0, 40) means object 40 of file 5, and (2, 40) means object
    // 40 of the file stored under 2 in m_LocalToGlobal[5].
    const int32_t globalIndex = local.localSerializedFileIndex == 0
                                    ? reading
                                    : LocalToGlobalFileIndex(reading, local.localSerializedFileIndex);
    if (globalIndex == -1)
        return 0;
    // Generates an identifier when the target has none yet, so a reference to an object that is
    // not loaded still resolves to a usable value.
    const int32_t instanceID = m_Remapper->GetOrGenerateInstanceID(
        SerializedObjectIdentifier(globalIndex, local.localIdentifierInFile));
    // Only the shell is made here (nothing when the object is alive or queued); the batch that is
    // reading loads it before it returns.
    if (m_EagerPreallocation.load() && instanceID != 0)
        PreallocateObjectThreaded(instanceID);
    return instanceID;
}

LocalSerializedObjectIdentifier
PersistentManager::InstanceIDToLocalSerializedObjectIdentifier(int32_t instanceID)
{
    LocalSerializedObjectIdentifier local;
    if (instanceID == 0)
        return local;
    Mutex::AutoLock lock(m_Mutex);
    SerializedObjectIdentifier identifier;
    const int32_t writing = m_ActiveNameSpace[1];
    // Without a file being written, or for an object that has no persistent identity, the
    // reference is written as null.
    if (writing == -1 || !m_Remapper->InstanceIDToSerializedObjectIdentifier(instanceID, identifier))
        return local;
    // This can add an external to the file being written, so converting a reference changes that
    // file's maps as well as reading them.
    const int32_t localIndex = GlobalToLocalFileIndex(writing, identifier.serializedFileIndex);
    if (localIndex == -1)
        return local;
    local.localSerializedFileIndex = localIndex;
    local.localIdentifierInFile = identifier.localIdentifierInFile;
    return local;
}

int32_t PersistentManager::LocalToGlobalFileIndex(int32_t fileIndex, int32_t localFileIndex)
{
    // Covers -1, the value used for no file, as well as indices past the registered files.
    if (fileIndex < 0 || static_cast<size_t>(fileIndex) >= m_LocalToGlobal.size())
        return -1;
    const IndexMap& map = m_LocalToGlobal[fileIndex];
    IndexMap::const_iterator found = map.find(localFileIndex);
    return found != map.end() ? found->second : -1;
}

int32_t PersistentManager::GlobalToLocalFileIndex(int32_t fileIndex, int32_t globalFileIndex)
{
    if (fileIndex < 0 || static_cast<size_t>(fileIndex) >= m_GlobalToLocal.size())
        return -1;
    // Must come before the map lookup: otherwise a file would be added as an external of itself.
    if (globalFileIndex == fileIndex)
        return 0;
    IndexMap& map = m_GlobalToLocal[fileIndex];
    IndexMap::const_iterator found = map.find(globalFileIndex);
    if (found != map.end())
        return found->second;
    // A file not yet referenced from this one becomes its next external.
    IndexMap& inverse = m_LocalToGlobal[fileIndex];
    // The map is ordered by local index, so its last key is the highest in use: keys 1, 2 and 4
    // give 5, and an empty map gives 1. The lower bound of 1 keeps 0 free for the file itself.
    const int32_t localIndex = inverse.empty() ? 1 : std::max(inverse.rbegin()->first + 1, 1);
    // Both directions are recorded together. The new local index lies above every existing key, so
    // the second emplace cannot meet an old entry.
    map.emplace(globalFileIndex, localIndex);
    inverse.emplace(localIndex, globalFileIndex);
    return localIndex;
}

// --- Queries ----------------------------------------------------------------------------------------

bool PersistentManager::IsObjectAvailable(int32_t instanceID)
{
    Mutex::AutoLock lock(m_Mutex);
    SerializedObjectIdentifier identifier;
    if (!m_Remapper->InstanceIDToSerializedObjectIdentifier(instanceID, identifier))
        return false;
    SerializedFile* file = GetFileHolding(identifier);
    if (file == nullptr)
        return false;
    const RTTI* type = file->GetType(identifier.localIdentifierInFile);
    // An abstract type cannot be instantiated, so an object recorded with one counts as
    // unavailable even though the file lists it.
    return type != nullptr && !type->isAbstract;
}

const RTTI* PersistentManager::GetTypeWithoutLoadingObject(int32_t instanceID)
{
    // A live object answers directly, before the mutex is taken or a file is consulted.
    if (Object* object = Object::IDToPointer(instanceID))
        return object->GetType();
    Mutex::AutoLock lock(m_Mutex);
    SerializedObjectIdentifier identifier;
    if (!m_Remapper->InstanceIDToSerializedObjectIdentifier(instanceID, identifier))
        return nullptr;
    SerializedFile* file = GetFileHolding(identifier);
    return file != nullptr ? file->GetType(identifier.localIdentifierInFile) : nullptr;
}

int32_t PersistentManager::GetClassIDWithoutLoadingObject(int32_t instanceID)
{
    const RTTI* type = GetTypeWithoutLoadingObject(instanceID);
    // Here -1 stands for an unknown type, whether the identifier, the file or the entry in it was
    // not found.
    return type != nullptr ? type->persistentTypeID : -1;
}

const TypeTree* PersistentManager::GetSerializedType(int32_t instanceID)
{
    Mutex::AutoLock lock(m_Mutex);
    SerializedObjectIdentifier identifier;
    if (!m_Remapper->InstanceIDToSerializedObjectIdentifier(instanceID, identifier))
        return nullptr;
    SerializedFile* file = GetFileHolding(identifier);
    return file != nullptr ? file->GetTypeTree(identifier.localIdentifierInFile) : nullptr;
}

bool PersistentManager::GetAllFileIDs(const char* path, LocalIDArray& out)
{
    Mutex::AutoLock lock(m_Mutex);
    SerializedFile* file = GetSerializedFileInternal(path);
    if (file == nullptr)
        return false;
    // Lists what the file contains without filtering out destroyed objects, unlike
    // GetInstanceIDsAtPath.
    file->GetAllFileIDs(out);
    return true;
}

void PersistentManager::GetInstanceIDsAtPath(const char* path, InstanceIDArray& out)
{
    Mutex::AutoLock lock(m_Mutex);
    SerializedFile* file = GetSerializedFileInternal(path);
    if (file == nullptr)
        return;
    // The index serves twice: it finds the name space with the destroyed list, and it is the file
    // half of each identity below.
    const int32_t fileIndex = InsertPathNameInternal(path, true);
    LocalIDArray localIDs(kMemTempAlloc);
    file->GetAllFileIDs(localIDs);
    const StreamNameSpace& nameSpace = m_Streams[fileIndex];
    for (int64_t local : localIDs)
    {
        // Appends to out without clearing it. Objects that never had an instance identifier
        // receive one here, though none of them is loaded by this loop.
        if (!IsDestroyed(nameSpace, local))
            out.push_back(m_Remapper->GetOrGenerateInstanceID(SerializedObjectIdentifier(fileIndex, local)));
    }
}

int PersistentManager::CountInstanceIDsAtPath(const char* path)
{
    InstanceIDArray ids(kMemTempAlloc);
    // Counting goes through the full listing, so it also generates identifiers for the objects it
    // counts. A file that cannot be opened counts as 0.
    GetInstanceIDsAtPath(path, ids);
    return static_cast<int>(ids.size());
}

void PersistentManager::GetLoadedInstanceIDsAtPath(const char* path, InstanceIDArray& out)
{
    Mutex::AutoLock lock(m_Mutex);
    // Passing false keeps the query from registering the path. A path without an index has no
    // objects known to the remapper, so there is nothing to append.
    const int32_t fileIndex = InsertPathNameInternal(path, false);
    if (fileIndex == -1)
        return;
    Remapper::InstanceIDList ids;
    m_Remapper->GetAllLoadedObjectsForSerializedFileIndex(fileIndex, ids);
    for (int32_t id : ids)
        out.push_back(id);
}

const RTTI* PersistentManager::GetTypeFromPathAndFileID(const char* path, int64_t localIdentifier)
{
    Mutex::AutoLock lock(m_Mutex);
    SerializedFile* file = GetSerializedFileInternal(path);
    // Takes the local identifier straight to the file, so no instance identifier is generated for
    // the object.
    return file != nullptr ? file->GetType(localIdentifier) : nullptr;
}

// --- The global instance ----------------------------------------------------------------------------

PersistentManager& GetPersistentManager()
{
    // Requires that InitPathNamePersistentManager has run; the pointer is not checked. Code that
    // may run earlier should use GetPersistentManagerPtr, which returns null then.
    return *gPersistentManager;
}

PersistentManager* GetPersistentManagerPtr()
{
    return gPersistentManager;
}

void InitPathNamePersistentManager(const char* dataFolder)
{
    // A repeated call keeps the existing manager and ignores the new data folder.
    if (gPersistentManager != nullptr)
        return;
    // The global is set before the hooks are installed, so code entered through a hook already
    // finds the manager.
    gPersistentManager = ZELTA_NEW(PathNamePersistentManager, kMemPersistentManager)(dataFolder);
    SetPersistentObjectLoader(gPersistentManager);
    SetPersistentIDConverter(gPersistentManager);
}

void CleanupPersistentManager()
{
    if (gPersistentManager == nullptr)
        return;
    // Both hooks are removed before the deletion, so later loads and conversions are not sent to a
    // destroyed manager.
    SetPersistentObjectLoader(nullptr);
    SetPersistentIDConverter(nullptr);
    ZELTA_DELETE(gPersistentManager, kMemPersistentManager);
}
