#pragma once
// The one owner of all serialized files and the bridge between an object's instance identifier and
// its persistent identity (file, local identifier). It hands out identifiers for file objects
// without loading them, loads objects on demand when a PPtr is dereferenced, loads whole files on
// the loading thread, hands loaded objects to the main thread and wakes them in awake-queue order.
//
// Locks, always taken in this order and never the reverse: the manager mutex (files, remapper,
// name spaces), the integration mutex (the activation queue), the object-creation lock.
#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <vector>

#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/BaseClasses/BaseClassesFwd.h"
#include "Runtime/BaseClasses/PersistentObjectLoader.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Core/DenseHashMap.h"
#include "Runtime/Core/ZeltaStr.h"
#include "Runtime/Serialize/PersistentIDConversion.h"
#include "Runtime/Serialize/SerializedFileFormat.h"
#include "Runtime/Serialize/SerializedObjectIdentifier.h"
#include "Runtime/Serialize/TransferFunctions/TransferFlags.h"
#include "Runtime/Threads/Mutex.h"

class AwakeFromLoadQueue;
class Remapper;
class SerializedFile;
class TypeTree;
struct FileIdentifier;

// Counts what a batch load did; the asynchronous operations of the loading thread read it.
struct LoadProgress
{
    int totalItems = 0;
    int processedItems = 0;
    // Told about every object read (on the loading thread, under the manager mutex).
    void (*objectLoaded)(void* userData, Object& object) = nullptr;
    void* userData = nullptr;
};

// One entry of the activation queue: an object produced for the main thread to integrate.
struct ThreadedAwakeData
{
    Object* object = nullptr;
    const TypeTree* typeTree = nullptr;
    bool safeLoaded = false;
    bool completedThreadAwake = false;
    bool loadStarted = false;
};

class PersistentManager : public PersistentObjectLoader, public PersistentIDConverter
{
public:
    using InstanceIDArray = dynamic_array<int32_t>;
    using LocalIDArray = dynamic_array<int64_t>;
    using InOrderDeleteCallback = void (*)(int32_t instanceID);

    // Load results of a name space's last open attempt.
    enum class LoadResult : int8_t
    {
        kNone = -1,
        kOk = 0,
        kTooNew = 1,
    };
    // What a file's open result means for its name space: a failed open leaves none.
    static LoadResult LoadResultFromReadResult(SerializedFileReadResult result);

    static constexpr size_t kCacheSize = 7168;

    PersistentManager();
    ~PersistentManager() override;
    PersistentManager(const PersistentManager&) = delete;
    PersistentManager& operator=(const PersistentManager&) = delete;

    void Lock() { m_Mutex.Lock(); }
    void Unlock() { m_Mutex.Unlock(); }

    // --- Identity -------------------------------------------------------------------------------
    bool InstanceIDToSerializedObjectIdentifier(int32_t instanceID, SerializedObjectIdentifier& out);
    int32_t SerializedObjectIdentifierToInstanceID(const SerializedObjectIdentifier& identifier);
    int32_t GetInstanceIDFromPathAndFileID(const char* path, int64_t localIdentifier);
    int64_t GetLocalFileID(int32_t instanceID);
    ZeltaStr GetPathName(int32_t instanceID);
    int32_t
    LocalSerializedObjectIdentifierToInstanceID(const LocalSerializedObjectIdentifier& local) override;
    LocalSerializedObjectIdentifier InstanceIDToLocalSerializedObjectIdentifier(int32_t instanceID) override;
    // Sets (or, with -1, clears) the name space PPtrs are read against (0) or written against (1).
    void SetActiveNameSpace(int32_t fileIndex, int which);
    int32_t GetActiveNameSpace(int which) const { return m_ActiveNameSpace[which]; }

    // --- Files ----------------------------------------------------------------------------------
    bool IsStreamLoaded(const char* path);
    // Opens a file that lives in a mounted file system, over [readOffset, readEnd) of it.
    SerializedFile* LoadFileStream(const char* path, const char* fileSystemPath,
                                   TransferInstructionFlags flags, size_t readOffset, size_t readEnd);
    SerializedFile* GetSerializedFileInternal(int32_t fileIndex);
    SerializedFile* GetSerializedFileInternal(const char* path);
    ZeltaStr GetLoadErrorMessageFromPath(const char* path);
    // Objects produced from this file from now on get these hide flags.
    void SetFileHideFlags(const char* path, int hideFlags);
    int GetSerializedFileReadCacheSizeForPath(const char*) const { return static_cast<int>(kCacheSize); }

    // --- Paths (the path-name subclass) ---------------------------------------------------------
    virtual int32_t InsertPathNameInternal(const char* path, bool create) = 0;
    virtual int32_t InsertFileIdentifierInternal(const FileIdentifier& identifier, bool create) = 0;
    virtual ZeltaStr PathIDToPathNameInternal(int32_t fileIndex) = 0;
    virtual void SetPathRemap(const char* path, const char* absolutePath) = 0;
    // The file-system path a stored path opens, or "" when it must not be opened.
    virtual ZeltaStr RemapToAbsolutePath(const char* path) = 0;

    // --- Queries --------------------------------------------------------------------------------
    bool IsObjectAvailable(int32_t instanceID) override;
    const RTTI* GetTypeWithoutLoadingObject(int32_t instanceID);
    int32_t GetClassIDWithoutLoadingObject(int32_t instanceID);
    const TypeTree* GetSerializedType(int32_t instanceID);
    bool GetAllFileIDs(const char* path, LocalIDArray& out);
    void GetInstanceIDsAtPath(const char* path, InstanceIDArray& out);
    int CountInstanceIDsAtPath(const char* path);
    void GetLoadedInstanceIDsAtPath(const char* path, InstanceIDArray& out);
    const RTTI* GetTypeFromPathAndFileID(const char* path, int64_t localIdentifier);

    // --- Loading --------------------------------------------------------------------------------
    // On demand, main thread.
    Object* ReadObject(int32_t instanceID) override;
    Object* ReadObjectThreaded(int32_t instanceID) override;
    Object* PreallocateObject(int32_t instanceID, bool threaded) override;
    Object* PreallocateObjectThreaded(int32_t instanceID);
    void LoadObjectsThreaded(const int32_t* instanceIDs, int count, LoadProgress* progress);
    // count -1 loads every object of the file and fills both arrays; otherwise localIDs holds count
    // identifiers and instanceIDs receives theirs. False when the file cannot be opened.
    bool LoadFileCompletelyThreaded(const char* path, LocalIDArray& localIDs, InstanceIDArray& instanceIDs,
                                    int count, bool preallocateIDs, LoadProgress* progress);
    bool LoadFileCompletely(const char* path);
    void LoadRemainingPreallocatedObjectsInternal();
    void LoadAndIntegrateAllPreallocatedObjects();
    // Replaces identifiers of objects already alive or waiting in the activation queue by 0.
    void CheckInstanceIDsLoaded(int32_t* instanceIDs, int count);
    void SetAbort(bool abort) { m_Abort.store(abort); }
    // Eager mode: every reference resolved while reading preallocates its target at once, so a batch
    // load reads the whole reachable graph before anything is integrated. Off by default.
    void SetEagerPreallocation(bool eager) { m_EagerPreallocation.store(eager); }
    bool GetEagerPreallocation() const { return m_EagerPreallocation.load(); }

    // --- Integration ----------------------------------------------------------------------------
    bool HasThreadedObjectsToIntegrate();
    void IntegrateAllThreadedObjects();
    void ExtractAwakeFromLoadQueue(AwakeFromLoadQueue& queue);
    void ExtractAwakeFromLoadQueue(const int32_t* instanceIDs, int count, AwakeFromLoadQueue& queue);
    // Appends the identifiers of every completed read, in awake-group order (ascending identifiers
    // within a group). The objects stay queued: the main thread integrates them one at a time with
    // TryLockIntegrationMutex and IntegrateObjectAndUnlockIntegrationMutex.
    void ExtractTimeSliceAwakeFromLoadQueue(InstanceIDArray& instanceIDs);
    // False when the loading thread holds the integration mutex: a time slice does not wait.
    bool TryLockIntegrationMutex() { return m_IntegrationMutex.TryLock(); }
    // Caller holds the integration mutex (released here). Registers and wakes the object if its read
    // completed; returns it, or null when it is not (or no longer) waiting.
    Object* IntegrateObjectAndUnlockIntegrationMutex(int32_t instanceID);
    // The object if its threaded load completed; it stays queued.
    Object* GetFromActivationQueue(int32_t instanceID);
    // The object when it is alive or at least produced by the loading thread.
    Object* GetPartiallyLoadedObject(int32_t instanceID);
    bool HasPreallocatedObjects();

    // --- Unloading ------------------------------------------------------------------------------
    void MakeObjectUnpersistent(int32_t instanceID, bool destroyFromFile) override;
    bool UnloadStream(const char* path);
    void UnloadStreams();
    void UnloadNonDirtyStreams();
    void UnloadMemoryStreams();
    bool RemoveObjectsFromPath(const char* path);
    void ResetHighestFileIDAtPath(const char* path);
    void RegisterInOrderDeleteCallback(InOrderDeleteCallback callback) { m_InOrderDeleteCallback = callback; }

    Remapper& GetRemapper() { return *m_Remapper; }

protected:
    struct StreamNameSpace
    {
        SerializedFile* stream = nullptr;
        int64_t highestID = 0;
        std::vector<int64_t, stl_allocator<int64_t, kMemPersistentManagerId>> destroyedObjects;
        LoadResult loadResult = LoadResult::kNone;
        bool isMemoryStream = false;
        // Given to every object produced from this file (built-in resources are hidden).
        int hideFlags = 0;
    };
    using IndexMap = std::map<int32_t, int32_t, std::less<int32_t>,
                              stl_allocator<std::pair<const int32_t, int32_t>, kMemPersistentManagerId>>;

    // Called by the subclass whenever it appends a new global file index.
    void AddStream();
    StreamNameSpace* GetStreamNameSpaceInternal(int32_t fileIndex);
    StreamNameSpace* GetStreamNameSpaceInternal(const char* path);

private:
    struct IntHash
    {
        size_t operator()(int32_t value) const { return std::hash<int32_t>()(value); }
    };
    using ActivationQueue =
        dense_hash_map_labelled<int32_t, ThreadedAwakeData, kMemPersistentManagerId, IntHash>;

    // Streams (PersistentManagerStreams.cpp).
    bool OpenStream(int32_t fileIndex, StreamNameSpace& nameSpace);
    void PostLoadStreamNameSpace(int32_t fileIndex, StreamNameSpace& nameSpace);
    void CloseStream(int32_t fileIndex);
    int32_t LocalToGlobalFileIndex(int32_t fileIndex, int32_t localFileIndex);
    int32_t GlobalToLocalFileIndex(int32_t fileIndex, int32_t globalFileIndex);
    bool IsDestroyed(const StreamNameSpace& nameSpace, int64_t localIdentifier) const;
    // The file that holds the identity's object, unless it was destroyed from it.
    SerializedFile* GetFileHolding(const SerializedObjectIdentifier& identifier);

    // Loading (PersistentManagerLoading.cpp).
    Object* ProduceObjectInternal(SerializedFile& file, int64_t localIdentifier, int32_t instanceID,
                                  ObjectCreationMode mode);
    // The object of the identity's queue entry, producing it and its entry when there is none; with
    // loadStarted, marks its load started. Null when the object cannot be produced. Caller holds the
    // manager mutex.
    Object* CreateThreadActivationQueueEntry(SerializedFile& file, int64_t localIdentifier,
                                             int32_t instanceID, bool loadStarted);
    Object* ReadAndActivateObjectThreaded(int32_t instanceID, const SerializedObjectIdentifier& identifier,
                                          SerializedFile& file, bool isPersistent, LoadProgress* progress);
    void PostReadActivationQueue(int32_t instanceID, const TypeTree* typeTree, bool safeLoaded);

    // Integration (PersistentManagerIntegration.cpp).
    void MoveCompletedToQueue(AwakeFromLoadQueue& queue, bool onlyListed, const int32_t* instanceIDs,
                              int count);

    Mutex m_Mutex;
    Mutex m_IntegrationMutex;
    Mutex m_MemoryStreamMutex;
    Remapper* m_Remapper = nullptr;
    // Deques: opening a file inserts the paths of its externals, which must not move the name space
    // being opened.
    std::deque<StreamNameSpace, stl_allocator<StreamNameSpace, kMemPersistentManagerId>> m_Streams;
    std::deque<IndexMap, stl_allocator<IndexMap, kMemPersistentManagerId>> m_LocalToGlobal;
    std::deque<IndexMap, stl_allocator<IndexMap, kMemPersistentManagerId>> m_GlobalToLocal;
    std::vector<ZeltaStr, stl_allocator<ZeltaStr, kMemPersistentManagerId>> m_MemoryStreamNames;
    ActivationQueue m_ActivationQueue;
    int32_t m_ActiveNameSpace[2] = {-1, -1};
    std::atomic<bool> m_Abort{false};
    std::atomic<bool> m_EagerPreallocation{false};
    InOrderDeleteCallback m_InOrderDeleteCallback = nullptr;
};

PersistentManager& GetPersistentManager();
PersistentManager* GetPersistentManagerPtr();
// Creates the path-name manager over `dataFolder` (the folder external paths must stay inside) and
// installs it as the object layer's loader and the transfers' identifier converter.
void InitPathNamePersistentManager(const char* dataFolder);
void CleanupPersistentManager();
