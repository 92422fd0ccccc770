#pragma once
// The script behaviour: the component that carries one managed script instance (or, without a game
// object, a scriptable object). It turns the engine's lifecycle into the script's callbacks (Awake,
// OnEnable, Start, Update, FixedUpdate, LateUpdate, OnDisable, OnDestroy), takes part in the three
// behaviour managers in its script's execution order, and owns the coroutines started on it.
#include <cstdint>

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Core/ZeltaStr.h"
#include "Runtime/Mono/IntrusiveList.h"
#include "Runtime/Scripting/ScriptingTypes.h"

class MonoScript;
struct MonoScriptCache;
struct Coroutine;

class VudoRuvoviroz : public Behaviour
{
    ZELTA_DECLARE_OBJECT(VudoRuvoviroz)
public:
    VudoRuvoviroz(MemLabelId label, ObjectCreationMode mode);
    ~VudoRuvoviroz() override;

    // Sets the script and creates the managed instance of its class (AddComponent's path);
    // `owner` is the game object the behaviour is about to join, named in constructor reports.
    void SetScript(MonoScript* script, GameObject* owner = nullptr);
    MonoScript* GetScript() const;
    // The managed instance, or null when the script has none (missing or invalid class).
    MonoObject* GetInstance() const;
    MonoClass* GetClass() const;
    const MonoScriptCache* GetScriptCache() const { return m_ScriptCache; }
    ScriptingMethodMono GetMethod(int slot) const;
    // Instance methods searched in the class and its bases; null without an instance.
    ScriptingMethodMono FindMethod(const char* name) const;
    const char* GetScriptClassName() const;

    bool ShouldRunBehaviour() const;
    bool DidAwake() const { return m_DidAwake; }
    bool DidStart() const { return m_DidStart; }

    // Object and component overrides.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void MainThreadCleanup() override;
    const char* GetName() const override;
    void SetName(const char* name) override;
    int CalculateSupportedMessages() override;
    void WillDestroyComponent() override;
    void Deactivate(DeactivateOperation operation) override;
    void Update() override;
    void FixedUpdate() override;
    void LateUpdate() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // Calls the slot's method when present and the game object active.
    void CallMethodIfAvailable(int slot);
    // Calls regardless of activity; false when it threw.
    bool CallMethodInactive(ScriptingMethodMono method);
    bool CallMethodInactive(const char* name);
    // Calls a method with at most one argument by the message rules and starts a coroutine from
    // an enumerator result. Returns the coroutine when one is still running, else null.
    Coroutine* InvokeMethodOrCoroutineChecked(ScriptingMethodMono method, MonoObject* argument,
                                              MonoObject** exception = nullptr);
    void Start();

    // Coroutines.
    Coroutine* StartCoroutine(const char* name, MonoObject* argument);
    // The managed wrapper of the started coroutine, or null when it already finished.
    MonoObject* StartCoroutineManaged(const char* name, MonoObject* argument);
    MonoObject* StartCoroutineManaged2(MonoObject* enumerator);
    void StopCoroutine(const char* name);
    void StopCoroutineFromEnumeratorManaged(MonoObject* enumerator);
    void StopCoroutineManaged(Coroutine* coroutine);
    void StopAllCoroutines();
    // Creates, links and runs a coroutine; null when it finished at once or failed (`failed` set
    // only when MoveNext threw or the enumerator is unusable).
    Coroutine* TryCreateAndRunCoroutine(MonoObject* enumerator, ScriptingMethodMono creatingMethod,
                                        bool* failed = nullptr);
    List<Coroutine>& GetActiveCoroutines() { return m_ActiveCoroutines; }

    // The catch-all handler of engine messages sent to scripts.
    static void HandleNotifications(Object* receiver, int messageID, MessageData& data);
    static bool CanHandleNotifications(Object* receiver, int messageID, MessageData& data);
    static void InitializeClass();
    static void CleanupClass();

    DECLARE_OBJECT_SERIALIZE()
public:
    // The base fields; the managed instance's fields follow them through the managed serializer.
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Behaviour::Transfer(transfer);
        transfer.Transfer(m_Script, "m_Script");
        transfer.Transfer(m_Name, "m_Name");
    }

private:
    void RebuildMonoInstance(MonoScript* script);
    void ReleaseMonoInstance();
    void CallAwake();
    void CallUpdateMethod(int slot);
    bool IsInstanceValid() const { return GetInstance() != nullptr; }
    bool HasStartMethods() const;

    PPtr<MonoScript> m_Script;
    ZeltaStr m_Name;
    MonoScriptCache* m_ScriptCache = nullptr;
    List<Coroutine> m_ActiveCoroutines;
    ListNode<Behaviour> m_UpdateNode;
    ListNode<Behaviour> m_FixedUpdateNode;
    ListNode<Behaviour> m_LateUpdateNode;
    GameObject* m_PendingOwner = nullptr;
    bool m_DidAwake = false;
    bool m_DidStart = false;
    bool m_IsDestroying = false;
};

// The script checks of AddComponent (installed with the class).
void InstallScriptBehaviourAddHooks();
void RemoveScriptBehaviourAddHooks();

// A scriptable object of the class (no game object), woken: Awake and OnEnable have run. Null after
// logging why when the class is not a compiled ScriptableObject class.
VudoRuvoviroz* CreateScriptableObject(MonoClass* klass);
