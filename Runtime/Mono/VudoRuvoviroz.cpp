/*
 * Binds a native component to one managed object and drives that object through its life. Setting
 * or loading a script retains its cache, allocates the instance, connects it and runs the
 * constructor. Joining the managers links the frame nodes, queues Start and calls Awake and
 * OnEnable; the frame calls then make sure Start has run before them. Class, methods and execution
 * order are read through the retained cache, so releasing it turns the behaviour inert. Script
 * code may drop the instance during a callback, which is why it is looked up again after such
 * calls.
 */
#include "Runtime/Mono/VudoRuvoviroz.h"

#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/TypeRecords.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/BehaviourManager.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingPlayerLoop.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ExecutionOrderManager.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingMessageInvocation.h"
#include "Runtime/Scripting/ScriptingMethodLookup.h"
#include "Runtime/Scripting/ScriptingObjectAccess.h"
#include "Runtime/Scripting/ScriptingThreadAttach.h"
#include "Runtime/Scripting/ThreadAndSerializationSafeCheck.h"
#include "Runtime/Serialize/ObjectBytes.h"
#include "Runtime/Serialize/ObjectSerializeRedirect.h"
#include "Runtime/Serialize/SerializationSafetyCheck.h"
#include "Runtime/Utilities/StringFormat.h"

ZELTA_DEFINE_OBJECT(VudoRuvoviroz, VudoRuvoviroz)
IMPLEMENT_OBJECT_SERIALIZE(VudoRuvoviroz)

namespace
{
// AddToManager queues this function and RemoveFromManager cancels it by the same pointer. Start
// ignores a second run, so it does not matter whether this call or the first frame call gets there
// first.
CallObjectState DelayedStartCall(Object* object, void*)
{
    static_cast<VudoRuvoviroz*>(object)->Start();
    return kCallObjectStateKeepUserData;
}

// Behaviours copy into each other when their fields have one layout: the same script class, or a
// destination without an instance yet (reading the source's script gives it that class).
bool ScriptLayoutsCompatible(Object& source, Object& destination)
{
    // Both types are checked before the casts. A destination that already runs class B refuses a
    // source of class A, while one without an instance accepts either.
    if (!source.IsDerivedFrom<VudoRuvoviroz>() || !destination.IsDerivedFrom<VudoRuvoviroz>())
        return false;
    const VudoRuvoviroz& from = static_cast<const VudoRuvoviroz&>(source);
    const VudoRuvoviroz& to = static_cast<const VudoRuvoviroz&>(destination);
    return to.GetInstance() == nullptr || from.GetClass() == to.GetClass();
}

// Such objects are not run by the behaviour managers, so AwakeFromLoad and WillDestroyComponent
// use this test to call their OnEnable and OnDisable directly.
bool IsScriptableObjectType(MonoScriptType type)
{
    return type == kScriptTypeScriptableObjectDerived || type == kScriptTypeEditorScriptableObjectDerived;
}
} // namespace

VudoRuvoviroz::VudoRuvoviroz(MemLabelId label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_UpdateNode(this), m_FixedUpdateNode(this), m_LateUpdateNode(this)
{
}

VudoRuvoviroz::~VudoRuvoviroz()
{
    // The release tests its pointers before using them, so running it here after MainThreadCleanup
    // does not give the cache back twice.
    ReleaseMonoInstance();
}

void VudoRuvoviroz::MainThreadCleanup()
{
    // Coroutines are stopped and the nodes unlinked while the instance and cache still exist, so
    // no manager list can reach this behaviour once they are gone.
    StopAllCoroutines();
    m_UpdateNode.RemoveFromList();
    m_FixedUpdateNode.RemoveFromList();
    m_LateUpdateNode.RemoveFromList();
    ReleaseMonoInstance();
    Behaviour::MainThreadCleanup();
}

MonoScript* VudoRuvoviroz::GetScript() const
{
    return m_Script;
}

MonoObject* VudoRuvoviroz::GetInstance() const
{
    // A non-null result implies a non-null `m_ScriptCache`. Callers rely on this when they test
    // the instance and then read the cache directly, as AddToManager and WillDestroyComponent do.
    return m_ScriptCache != nullptr ? ToMonoObject(GetCachedScriptingObject()) : nullptr;
}

MonoClass* VudoRuvoviroz::GetClass() const
{
    return m_ScriptCache != nullptr ? m_ScriptCache->klass : nullptr;
}

ScriptingMethodMono VudoRuvoviroz::GetMethod(int slot) const
{
    // Without a cache each slot reads as a null method, so callers can test the method alone.
    return m_ScriptCache != nullptr ? m_ScriptCache->GetMethod(slot) : ScriptingMethodMono::Null;
}

ScriptingMethodMono VudoRuvoviroz::FindMethod(const char* name) const
{
    if (GetInstance() == nullptr)
        return ScriptingMethodMono::Null;
    return Scripting::GetMethodWithSearchOptions(GetClass(), name, kSearchInstanceOnly);
}

const char* VudoRuvoviroz::GetScriptClassName() const
{
    MonoClass* klass = GetClass();
    return klass != nullptr ? mono_class_get_name(klass) : "";
}

bool VudoRuvoviroz::ShouldRunBehaviour() const
{
    // State machine behaviours have an instance too, but get no frame calls, manager entries or
    // OnDisable from this class.
    return m_ScriptCache != nullptr && !m_ScriptCache->isStateMachineBehaviour;
}

bool VudoRuvoviroz::HasStartMethods() const
{
    return !GetMethod(kStartSlot).IsNull() || !GetMethod(kMainSlot).IsNull();
}

const char* VudoRuvoviroz::GetName() const
{
    // On a game object the name belongs to the base class; `m_Name` serves objects that have none,
    // such as scriptable objects.
    if (GetGameObjectPtr() != nullptr)
        return Behaviour::GetName();
    return m_Name.c_str();
}

void VudoRuvoviroz::SetName(const char* name)
{
    if (GetGameObjectPtr() != nullptr)
        Behaviour::SetName(name);
    else
        m_Name = name != nullptr ? name : "";
}

void VudoRuvoviroz::SetScript(MonoScript* script, GameObject* owner)
{
    m_Script = script;
    // Until the behaviour has joined its game object, this pointer is the only way for
    // RebuildMonoInstance to name the owner. It is cleared right after, so it cannot outlive the
    // game object.
    m_PendingOwner = owner;
    RebuildMonoInstance(script);
    m_PendingOwner = nullptr;
}

// `m_Script` already holds the value just read, so the caller passes the ID from before the read,
// and equal IDs mean the script did not change. A different script, or no instance, leads to a
// full rebuild.
void VudoRuvoviroz::ApplyReadScript(int32_t previousScriptInstanceID)
{
    // Reading into a behaviour that already runs this script (a clone, a reload) keeps its instance,
    // so the fields that follow land in it.
    if (GetInstance() != nullptr && m_Script.GetInstanceID() == previousScriptInstanceID)
        return;
    SetScript(m_Script);
}

void VudoRuvoviroz::ReleaseMonoInstance()
{
    if (GetCachedScriptingObject() != nullptr)
        SetCachedScriptingObject(nullptr);
    if (m_ScriptCache != nullptr)
    {
        // Gives back the one reference that RebuildMonoInstance took. Clearing the pointer makes
        // GetInstance and GetClass answer null from here on.
        m_ScriptCache->Release();
        m_ScriptCache = nullptr;
    }
}

void VudoRuvoviroz::RebuildMonoInstance(MonoScript* script)
{
    // The old instance goes first, so each early return below leaves the behaviour with neither
    // instance nor cache, never with one of the two.
    ReleaseMonoInstance();
    const MonoScriptCache* cache = script != nullptr ? script->GetScriptCache() : nullptr;
    if (cache == nullptr || cache->klass == nullptr)
        return;
    if (!IsValidScriptType(cache->scriptType))
    {
        WarningStringObjectID(FormatScriptTypeError(cache->scriptType, script->GetScriptClassName().c_str()),
                              GetInstanceID());
        return;
    }
    // A scriptable object cannot live on a game object.
    if (IsScriptableObjectType(cache->scriptType) && GetGameObjectPtr() != nullptr)
        return;

    // The loading thread builds behaviours too: the collector must know a thread that holds managed
    // objects, or it frees them under it.
    ScriptingThreadAttachScope attach;
    // The reference is taken before the pointer is stored, since ReleaseMonoInstance gives one
    // back for any non-null `m_ScriptCache`. The cast is needed because the script hands its cache
    // out as const.
    MonoScriptCache* retained = const_cast<MonoScriptCache*>(cache);
    retained->Retain();
    m_ScriptCache = retained;
    // This only allocates the object with zeroed fields; the constructor runs at the end of the
    // method, once the object is bound and the safety context is set.
    MonoObject* instance = mono_object_new(mono_domain_get(), cache->klass);
    if (instance == nullptr)
    {
        WarningStringObjectID(Format("The script behaviour '%s' could not be instantiated!",
                                     script->GetScriptFullClassName().c_str()),
                              GetInstanceID());
        ReleaseMonoInstance();
        return;
    }
    // Bound before the constructor runs: field initializers may already reach this object.
    Scripting::ConnectScriptingObject(*this, instance);
    GameObject* owner = GetGameObjectPtr() != nullptr ? GetGameObjectPtr() : m_PendingOwner;
    ScriptingSafetyContext context;
    context.className = mono_class_get_name(cache->klass);
    context.gameObjectName = owner != nullptr ? owner->GetName() : "";
    context.isScriptableObject = IsScriptableObjectType(cache->scriptType);
    ScriptingSafetyContextScope scope(context);
    // Engine calls from the constructor (field initializers included) are reported as misuse.
    const uint32_t previousFlags = GetSerializationSafetyFlags();
    SetSerializationSafetyFlags(previousFlags | kSerializationSafetyInConstructor);
    // The destructor puts the flags back on both ways out below. It is declared after the safety
    // context and the thread attachment, so it runs while those are still in force.
    struct RestoreFlags
    {
        uint32_t flags;
        ~RestoreFlags() { SetSerializationSafetyFlags(flags); }
    } restore{previousFlags};
    MonoMethod* constructor = mono_class_get_method_from_name(cache->klass, ".ctor", 0);
    if (constructor == nullptr)
    {
        mono_runtime_object_init(instance);
        return;
    }
    ScriptingInvocation invocation(instance, ScriptingMethodMono{constructor});
    invocation.logInstanceID = GetInstanceID();
    invocation.Invoke();
}

void VudoRuvoviroz::CallMethodIfAvailable(int slot)
{
    const ScriptingMethodMono method = GetMethod(slot);
    MonoObject* instance = GetInstance();
    // Unlike CallMethodInactive, this skips the call on an inactive game object and does not tell
    // the caller whether the method threw.
    if (method.IsNull() || instance == nullptr || !IsActive())
        return;
    ScriptingInvocation invocation(instance, method);
    invocation.logInstanceID = GetInstanceID();
    invocation.Invoke();
}

bool VudoRuvoviroz::CallMethodInactive(ScriptingMethodMono method)
{
    MonoObject* instance = GetInstance();
    // A missing method or instance counts as success, so CallAwake does not disable a behaviour
    // merely because its script has no Awake.
    if (method.IsNull() || instance == nullptr)
        return true;
    ScriptingInvocation invocation(instance, method);
    invocation.logInstanceID = GetInstanceID();
    invocation.AdjustArgumentsToMatchMethod();
    MonoObject* exception = nullptr;
    invocation.InvokeChecked(&exception);
    return exception == nullptr;
}

bool VudoRuvoviroz::CallMethodInactive(const char* name)
{
    if (GetInstance() == nullptr)
        return true;
    return CallMethodInactive(
        Scripting::GetMethodWithSearchOptions(GetClass(), name, kSearchWithoutParameters));
}

void VudoRuvoviroz::CallAwake()
{
    // Set before any script code runs: if Awake leads back into AddToManager or AwakeFromLoad, it
    // is not called a second time.
    m_DidAwake = true;
    CallMethodInactive(GetMethod(kInternalAwakeSlot));
    // Only the script's own Awake decides here, and the internal one's result is ignored. When it
    // throws, the behaviour is disabled, and AddToManager sees that and leaves OnEnable out.
    const bool awakeSucceeded = CallMethodInactive(GetMethod(kAwakeSlot));
    if (!awakeSucceeded && GetInstance() != nullptr)
        SetEnabled(false);
}

void VudoRuvoviroz::Start()
{
    if (m_DidStart || GetInstance() == nullptr)
        return;
    // Set before the calls, so a nested Start returns at once. It stays set when the script
    // throws, so Start is not retried on the next frame.
    m_DidStart = true;
    const ScriptingMethodMono main = GetMethod(kMainSlot);
    if (!main.IsNull())
        InvokeMethodOrCoroutineChecked(main, nullptr);
    const ScriptingMethodMono start = GetMethod(kStartSlot);
    // The main method ran first and may have dropped the instance. Either method may return an
    // enumerator, which then runs as a coroutine.
    if (!start.IsNull() && GetInstance() != nullptr)
        InvokeMethodOrCoroutineChecked(start, nullptr);
}

void VudoRuvoviroz::CallUpdateMethod(int slot)
{
    if (m_ScriptCache == nullptr || m_ScriptCache->isStateMachineBehaviour)
        return;
    // The queued start call may not have come yet. Catching up here keeps the script's first frame
    // callback behind its Start.
    if (!m_DidStart)
    {
        Start();
        // Start may have destroyed the instance.
        if (m_ScriptCache == nullptr)
            return;
    }
    MonoObject* instance = ToMonoObject(GetCachedScriptingObject());
    const ScriptingMethodMono method = m_ScriptCache->GetMethod(slot);
    // Tested after Start, which may have deactivated the game object or dropped the instance.
    if (instance == nullptr || method.IsNull() || !IsActive())
        return;
    // Through the method's unmanaged thunk: the runtime still catches what the script throws and
    // hands it back here to be logged with this behaviour.
    using FrameThunk = void (*)(MonoObject * self, MonoException * *exception);
    // The reference points into the shared cache, so the thunk is made once per slot. If ten
    // behaviours hold the same cache, the first one to reach Update creates the thunk and the
    // other nine reuse it.
    void*& thunk = m_ScriptCache->frameThunks[slot];
    if (thunk == nullptr)
        thunk = mono_method_get_unmanaged_thunk(method.method);
    MonoException* exception = nullptr;
    reinterpret_cast<FrameThunk>(thunk)(instance, &exception);
    if (exception != nullptr)
        Scripting::LogException(reinterpret_cast<MonoObject*>(exception), GetInstanceID(), nullptr);
}

void VudoRuvoviroz::Update()
{
    CallUpdateMethod(kUpdateSlot);
}

void VudoRuvoviroz::FixedUpdate()
{
    CallUpdateMethod(kFixedUpdateSlot);
}

void VudoRuvoviroz::LateUpdate()
{
    CallUpdateMethod(kLateUpdateSlot);
}

void VudoRuvoviroz::AddToManager()
{
    if (GetInstance() == nullptr || !ShouldRunBehaviour())
        return;
    // Start is only queued at this point; Awake and OnEnable are called further down in this same
    // method.
    if (HasStartMethods())
        GetDelayedCallManager().CallDelayed(DelayedStartCall, this, -10.0f, nullptr, 0.0f, nullptr,
                                            kDelayedCallFixedStep | kDelayedCallFrame | kDelayedCallStartup);
    const int order = m_ScriptCache->executionOrder;
    // The behaviour joins just the managers whose method its script has, so a script with
    // LateUpdate alone takes no part in the other two passes.
    if (!GetMethod(kUpdateSlot).IsNull())
        GetBehaviourManager().AddBehaviour(m_UpdateNode, order);
    if (!GetMethod(kFixedUpdateSlot).IsNull())
        GetFixedBehaviourManager().AddBehaviour(m_FixedUpdateNode, order);
    if (!GetMethod(kLateUpdateSlot).IsNull())
        GetLateBehaviourManager().AddBehaviour(m_LateUpdateNode, order);
    if (!GetMethod(kGUISlot).IsNull())
        printf_console("OnGUI function detected on VudoRuvoviroz, but not called, because IMGUI module is "
                       "stripped.\n");

    if (!m_DidAwake)
    {
        // Awake may have dropped the instance or disabled the behaviour, by its own code or by
        // throwing. OnEnable must not follow in either case.
        CallAwake();
        if (GetInstance() == nullptr || !GetEnabled())
            return;
    }
    CallMethodIfAvailable(kOnEnableSlot);
}

void VudoRuvoviroz::RemoveFromManager()
{
    // The nodes are unlinked before OnDisable runs, so no further frame call can reach the
    // behaviour through the managers. All three are removed without asking which of them
    // AddToManager linked.
    BaseBehaviourManager::RemoveBehaviour(m_UpdateNode);
    BaseBehaviourManager::RemoveBehaviour(m_FixedUpdateNode);
    BaseBehaviourManager::RemoveBehaviour(m_LateUpdateNode);
    // OnDisable goes only to scripts that have had Awake. It is called regardless of activity,
    // because the game object may already be inactive at this point and CallMethodIfAvailable
    // would then skip it.
    if (ShouldRunBehaviour() && GetInstance() != nullptr && m_DidAwake)
    {
        CallMethodInactive(GetMethod(kOnDisableSlot));
        if (GetInstance() != nullptr)
            CallMethodInactive(GetMethod(kOnDisableInternalSlot));
    }
    if (HasStartMethods())
    {
        // Cancelling keeps a queued Start from reaching a behaviour that has left the managers. A
        // missing manager has nothing to cancel.
        if (Object* manager = GetManagerFromContext(ManagerContext::kDelayedCallManager))
            static_cast<DelayedCallManager*>(manager)->CancelCallDelayed(this, DelayedStartCall);
    }
}

void VudoRuvoviroz::Deactivate(DeactivateOperation operation)
{
    // Deactivating the game object stops the coroutines; disabling the behaviour alone does not.
    StopAllCoroutines();
    Behaviour::Deactivate(operation);
}

void VudoRuvoviroz::AwakeFromLoad(AwakeFromLoadMode mode)
{
    if (GameObject* gameObject = GetGameObjectPtr())
        gameObject->SetSupportedMessagesDirty();
    // A behaviour that was given its script earlier keeps its instance; one that has neither cache
    // nor instance gets them built from `m_Script` now.
    if (m_ScriptCache == nullptr && GetCachedScriptingObject() == nullptr)
        RebuildMonoInstance(m_Script);
    // Animation wrote the script's fields.
    if ((mode & kAwakeScriptBehaviourFlag) != 0 && GetInstance() != nullptr && ShouldRunBehaviour() &&
        IsActive())
        CallMethodInactive(GetMethod(kOnDidApplyAnimationPropertiesSlot));
    // A behaviour about to be added gets its Awake from AddToManager, so it is left out here.
    // Disabled on an active game object, it gets Awake but no OnEnable. On an inactive game object
    // it gets neither, and Awake waits. A scriptable object gets both in the block below, once,
    // since `m_DidAwake` guards it.
    const bool willBeAdded = ShouldRunBehaviour() && GetEnabled() && IsActive();
    if (GetInstance() != nullptr && !willBeAdded && !m_DidAwake)
    {
        const bool scriptableObject = IsScriptableObjectType(m_ScriptCache->scriptType);
        const bool disabledOnActive = GetGameObjectPtr() != nullptr && IsActive() && !GetEnabled();
        if (disabledOnActive || scriptableObject)
            CallAwake();
        if (scriptableObject && GetInstance() != nullptr)
            CallMethodInactive(GetMethod(kOnEnableSlot));
        // The script dropped its instance during those calls, so the base class step is skipped.
        if (GetInstance() == nullptr)
            return;
    }
    Behaviour::AwakeFromLoad(mode);
}

void VudoRuvoviroz::WillDestroyComponent()
{
    if (m_IsDestroying)
    {
        ErrorStringObjectID("DestroyImmediate should not be called on the same game object when destroying a "
                            "VudoRuvoviroz",
                            GetInstanceID());
        return;
    }
    // Set before the callbacks: a script that destroys this component again from OnDisable or
    // OnDestroy ends at the error above instead of recursing.
    m_IsDestroying = true;
    // OnDestroy pairs with Awake, so a behaviour that never woke gets neither callback. Behaviours
    // on game objects receive OnDisable from RemoveFromManager, which is why only scriptable
    // objects get it here. Should OnDisable drop the instance, the later calls find no method and
    // do nothing.
    if (GetInstance() != nullptr && m_DidAwake)
    {
        if (IsScriptableObjectType(m_ScriptCache->scriptType))
        {
            CallMethodInactive(GetMethod(kOnDisableSlot));
            CallMethodInactive(GetMethod(kOnDisableInternalSlot));
        }
        CallMethodInactive(GetMethod(kOnDestroySlot));
    }
    Behaviour::WillDestroyComponent();
}

Coroutine* VudoRuvoviroz::InvokeMethodOrCoroutineChecked(ScriptingMethodMono method, MonoObject* argument,
                                                         MonoObject** exceptionOut)
{
    MonoObject* instance = GetInstance();
    if (instance == nullptr || method.IsNull())
        return nullptr;
    MonoObject* result = nullptr;
    MonoObject* exception = nullptr;
    Scripting::InvokeMethodWithOptionalArgument(instance, method, argument, &result, &exception);
    // The caller receives the exception for information; it is logged below in any case and need
    // not be logged again.
    if (exceptionOut != nullptr)
        *exceptionOut = exception;
    if (exception != nullptr)
    {
        Scripting::LogException(exception, GetInstanceID(), nullptr);
        return nullptr;
    }
    // The method may have dropped its own behaviour's instance, and then no coroutine may be
    // started on it.
    if (result == nullptr || GetInstance() == nullptr)
        return nullptr;
    MonoType* returnType = mono_signature_get_return_type(mono_method_signature(method.method));
    MonoClass* returnClass = returnType != nullptr ? mono_class_from_mono_type(returnType) : nullptr;
    MonoClass* enumerator = mono_class_from_name(mono_get_corlib(), "System.Collections", "IEnumerator");
    // The declared return type decides, not the object returned. A method declared as returning
    // `IEnumerator` starts a coroutine; one declared as returning `object` does not, even if it
    // hands back an enumerator.
    if (returnClass != enumerator)
        return nullptr;
    return TryCreateAndRunCoroutine(result, method);
}

namespace
{
bool ScriptExecutionOrder(Object& object, int& order)
{
    if (!object.IsDerivedFrom<VudoRuvoviroz>())
        return false;
    // A behaviour without a cache still counts as a script, with order 0. For other objects the
    // result is false and `order` is left as it was.
    const MonoScriptCache* cache = static_cast<VudoRuvoviroz&>(object).GetScriptCache();
    order = cache != nullptr ? cache->executionOrder : 0;
    return true;
}
} // namespace

// Connects the engine's general layers to scripts through function pointers, so those layers need
// not know this class.
void VudoRuvoviroz::InitializeClass()
{
    MessageHandler::Get().RegisterAllMessagesCallback(TypeOf<VudoRuvoviroz>(), &HandleNotifications,
                                                      &CanHandleNotifications);
    ExecutionOrderManager::SetScriptOrderFunction(&ScriptExecutionOrder);
    InstallScriptingPlayerLoopSteps();
    InstallScriptBehaviourAddHooks();
    SetPerObjectLayoutCompatibleFunction(&ScriptLayoutsCompatible);
}

void VudoRuvoviroz::CleanupClass()
{
    // Takes out the steps and functions that InitializeClass put in; a hook added there needs its
    // counterpart here.
    RemoveScriptingPlayerLoopSteps();
    RemoveScriptBehaviourAddHooks();
    ExecutionOrderManager::SetScriptOrderFunction(nullptr);
    SetPerObjectLayoutCompatibleFunction(nullptr);
}
