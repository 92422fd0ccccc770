#pragma once
// The root of every engine object. Each live object has a process-unique instance identifier and is
// reachable through one identifier map; persistent pointers store only the identifier.
#include <cstddef>
#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/Serialize/TransferFunctions/TransferFunctionsFwd.h"

class Mutex;
struct ObjectEventNode;
struct ScriptingObject;
using ScriptingObjectPtr = ScriptingObject*;

// Event kinds handed to AddEvent callbacks.
enum ObjectEventKind
{
    kObjectEventDestroy = 2,
};
using ObjectEventCallback = void (*)(void* userData, Object* sender, int kind);
using ObjectDestroyedCallback = void (*)(int instanceID);

class Object
{
public:
    static constexpr int32_t kNullInstanceID = 0;
    // The identifier map's reserved keys; no object may ever carry them.
    static constexpr int32_t kEmptyKeyInstanceID = -1;
    static constexpr int32_t kDeletedKeyInstanceID = -2;
    static constexpr uint32_t kUnassignedTypeIndex = 0x7FF;

    Object(MemLabelId label, ObjectCreationMode mode);
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // Called on the main thread before the destructor, which may run on another thread.
    virtual void MainThreadCleanup() {}
    virtual void AwakeFromLoad(AwakeFromLoadMode) {}
    virtual void AwakeFromLoadThreaded() {}
    virtual void CheckConsistency() {}
    virtual void Reset() {}
    virtual void SmartReset() { Reset(); }
    virtual const RTTI* GetTypeInfoVirtualInternal() const { return GetTypeStatic(); }
    virtual const char* GetName() const { return ""; }
    virtual void SetName(const char*) {}
    virtual bool ShouldIgnoreInGarbageDependencyTracking() { return false; }
    virtual void SetHideFlags(int flags);
    virtual size_t GetRuntimeMemorySize() const;
    virtual void SetCachedScriptingObject(ScriptingObjectPtr object);
    virtual bool GetNeedsPerObjectTypeTree() const { return false; }

    // One overload per transfer function, in this slot order; every serializable class overrides all
    // of them with DECLARE_OBJECT_SERIALIZE / IMPLEMENT_OBJECT_SERIALIZE.
    virtual void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer);
    virtual void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer);
    virtual void VirtualRedirectTransfer(RemapPPtrTransfer& transfer);
    virtual void VirtualRedirectTransfer(GenerateTypeTreeTransfer& transfer);
    virtual void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer);
    virtual void VirtualRedirectTransfer(SafeBinaryRead& transfer);
    virtual void VirtualRedirectTransfer(StreamedBinaryWrite<true>& transfer);
    // The object header is not serialized in the player.
    template <class TransferFunction>
    void Transfer(TransferFunction&)
    {
    }

    static const RTTI* GetTypeStatic();

    int32_t GetInstanceID() const { return m_InstanceID; }
    // Only for code that assigns identifiers (creation, the persistent manager).
    void SetInstanceID(int32_t id) { m_InstanceID = id; }

    MemLabelId GetMemoryLabel() const;
    int GetHideFlags() const { return static_cast<int>((m_Bits >> kHideFlagsShift) & kHideFlagsMask); }
    bool TestHideFlag(int flag) const { return (GetHideFlags() & flag) != 0; }
    bool IsPersistent() const { return (m_Bits & kPersistentBit) != 0; }
    void SetIsPersistent(bool persistent);

    const RTTI* GetType() const { return GetTypeInfoVirtualInternal(); }
    uint32_t GetRuntimeTypeIndex() const { return m_Bits >> kTypeIndexShift; }
    void CalculateCachedTypeIndex();
    bool IsDerivedFrom(const RTTI* type) const
    {
        return type != nullptr && GetRuntimeTypeIndex() - type->derivedFromInfo.typeIndex <
                                      type->derivedFromInfo.descendantCount;
    }
    template <class T>
    bool IsDerivedFrom() const
    {
        return IsDerivedFrom(T::GetTypeStatic());
    }
    int32_t GetClassID() const { return GetType()->persistentTypeID; }
    const char* GetClassName() const { return GetType()->className; }

    ScriptingObjectPtr GetCachedScriptingObject() const { return m_CachedScriptingObject; }
    uint32_t GetScriptingHandle() const { return m_ScriptingHandle; }
    // The scripting layer's collector handle on the wrapper; released through the releaser below
    // when the wrapper is forgotten.
    void SetScriptingHandle(uint32_t handle) { m_ScriptingHandle = handle; }
    using ScriptingHandleReleaser = void (*)(uint32_t handle);
    static void SetScriptingHandleReleaser(ScriptingHandleReleaser releaser);

    // Event callbacks, invoked with kind 2 when the object is destroyed.
    void AddEvent(ObjectEventCallback callback, void* userData);
    void RemoveEvent(ObjectEventCallback callback, void* userData);
    bool HasEvent(ObjectEventCallback callback, const void* userData) const;
    void InvokeEvent(int kind);

    // Identifier map and creation.
    static void StaticInitialize();
    static void StaticDestroy();
    static Object* IDToPointer(int32_t id);
    static Object* Produce(const RTTI* type, int32_t instanceID, MemLabelId label, ObjectCreationMode mode);
    static Object* Produce(int32_t classID, int32_t instanceID, MemLabelId label, ObjectCreationMode mode);
    static int32_t AllocateNextLowestInstanceID();
    static bool AllocateAndAssignInstanceID(Object* object);
    static bool AllocateAndAssignInstanceIDNoLock(Object* object);
    static bool RegisterInstanceID(Object* object);
    static bool RegisterInstanceIDNoLock(Object* object);
    static void RegisterDestroyedCallback(ObjectDestroyedCallback callback);
    static size_t GetLoadedObjectCount();

private:
    static constexpr uint32_t kLabelMask = 0x7FF;
    static constexpr uint32_t kRootOwnerBit = 1u << 11;
    static constexpr uint32_t kHideFlagsShift = 13;
    static constexpr uint32_t kPersistentBit = 1u << 20;
    static constexpr uint32_t kTypeIndexShift = 21;

    static bool InsertIntoMap(Object* object);

    int32_t m_InstanceID = 0;
    uint32_t m_Bits = 0;
    ObjectEventNode* m_EventList = nullptr;
    uint32_t m_ScriptingHandle = 0;
    ScriptingObjectPtr m_CachedScriptingObject = nullptr;
};

// The creation lock, taken by whoever creates objects or assigns instance identifiers.
extern Mutex gCreateObjectMutex;
void LockObjectCreation();
void UnlockObjectCreation();

// Creates T from code on the main thread: identifier, Reset, then AwakeFromLoad(mode).
template <class T>
T* CreateObjectFromCode(AwakeFromLoadMode mode = kAwakeCreatedOrInstantiated,
                        MemLabelId label = kMemBaseObject);

template <class T>
Object* ProduceObjectInstance(MemLabelId label, ObjectCreationMode mode);
