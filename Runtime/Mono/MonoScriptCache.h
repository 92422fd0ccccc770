#pragma once
// The shared result of inspecting one managed script class: its kind, the engine callbacks it
// implements (indexed by slot, then by message identifier) and its execution order. Every
// MonoScript and script behaviour of the class holds a reference; caches are retained from the
// loading thread too, so the count is atomic and the registry of live caches is locked.
#include <atomic>
#include <cstdint>
#include <vector>

#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/BaseClasses/BaseClassesFwd.h"
#include "Runtime/Mono/MonoScriptType.h"
#include "Runtime/Scripting/ScriptingTypes.h"

// The common method slots, in table order.
enum ScriptCacheMethodSlot
{
    kUpdateSlot = 0,
    kLateUpdateSlot = 1,
    kFixedUpdateSlot = 2,
    kAwakeSlot = 3,
    kInternalAwakeSlot = 4,
    kStartCoroutineSlot = 5,
    kMainCoroutineSlot = 6,
    kRenderObjectSlot = 7,
    kOnEnableSlot = 8,
    kOnDisableSlot = 9,
    kOnDisableInternalSlot = 10,
    kStartSlot = 11,
    kMainSlot = 12,
    kRenderImageFilterSlot = 13,
    kDrawGizmosSlot = 14,
    kGUISlot = 15,
    kValidatePropertiesSlot = 16,
    kSerializeNetViewSlot = 17,
    kNetworkInstantiateSlot = 18,
    kOnDestroySlot = 19,
    kAudioFilterReadSlot = 20,
    kOnDidApplyAnimationPropertiesSlot = 21,
    kOnStateEnterSlot = 22,
    kOnStateMachineExitSlot = 28,
    kMethodSlotCount = 29,
};

// Cache types: what the class is cached for (the editor flag of a MonoScript, or 2 for classes
// cached without a script asset).
enum ScriptCacheType
{
    kScriptCacheRuntime = 0,
    kScriptCacheEditor = 1,
    kScriptCacheFromClass = 2,
};

// A slot's parameter rule. Returns the method when it fits, else null after logging why.
using ScriptMethodValidator = ScriptingMethodMono (*)(ScriptingMethodMono method, MonoClass* klass,
                                                      int32_t errorContextInstanceID);

struct MonoScriptCache
{
    using MethodArray =
        std::vector<ScriptingMethodMono, stl_allocator<ScriptingMethodMono, kMemScriptManagerId>>;

    std::atomic<int32_t> referenceCount{1};
    MonoClass* klass = nullptr;
    MethodArray methods;
    MonoScriptType scriptType = kScriptTypeNotInitialized;
    bool isStateMachineBehaviour = false;
    bool sharedBetweenAnimators = false;
    int32_t executionOrder = 0;
    // Unmanaged entry points of the per-frame methods (Update, LateUpdate, FixedUpdate slots), made
    // on their first call on the main thread: a thunk call costs far less than a reflective invoke.
    void* frameThunks[kFixedUpdateSlot + 1] = {};
    // The class's serialization queues, built when first needed and installed with one exchange.
    std::atomic<void*> serializationData{nullptr};

    void Retain();
    // Destroys the cache with its last reference.
    void Release();

    ScriptingMethodMono GetMethod(int slot) const
    {
        return slot >= 0 && size_t(slot) < methods.size() ? methods[size_t(slot)] : ScriptingMethodMono::Null;
    }
    ScriptingMethodMono GetMessageMethod(int messageID) const
    {
        return GetMethod(kMethodSlotCount + messageID);
    }
};

// The method name of a common slot (null for an unregistered module slot).
const char* GetScriptCacheMethodName(int slot);
// Modules fill the slots they own (22 to 28, the animator's) with their name and rule.
void RegisterValidateMethodCallback(int slot, ScriptMethodValidator validator, const char* name);

// Builds a new cache with one reference (the caller's); the class may be null. Errors about the
// class's methods are logged tied to `errorContextInstanceID`.
MonoScriptCache* CreateMonoScriptCache(MonoClass* klass, int cacheType, int32_t errorContextInstanceID,
                                       int32_t executionOrder);
// The live cache of the class, retained for the caller, or a new one. A non-zero order replaces
// the found cache's order.
MonoScriptCache* FindOrCreateMonoScriptCache(MonoClass* klass, int cacheType, int32_t errorContextInstanceID,
                                             int32_t executionOrder);

// How many classes have a live cache.
size_t GetLiveMonoScriptCacheCount();

// Whether a method accepts exactly these parameter classes (a parameter of System.Object takes
// anything); logs the engine's messages and returns false otherwise.
bool CheckMethodParameters(MonoMethod* method, MonoClass* klass, MonoClass* const* expectedTypes, int count,
                           int32_t errorContextInstanceID);
