#pragma once
// Brings up the global object model once per test program: every class of the table plus the test
// classes below, then the index build and the class initialisation, as the player's start-up does.
#include <atomic>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/ObjectCreation.h"
#include "Runtime/BaseClasses/TypeInfoManager.h"
#include "Runtime/BaseClasses/TypeRecords.h"
#include "Runtime/Registration/RegisterAllClasses.h"
#include "Tests/Runtime/BaseClasses/LogCapture.h"

// Identifiers of the test classes: outside the class table.
enum TestClassID
{
    kClassTestObject = 1001,
    kClassRecordingComponent = 1002,
    kClassRecordingChild = 1003,
};

// A plain asset-like object that counts its constructions and destructions.
class TestObject : public NamedObject
{
public:
    static inline RTTI s_Type;
    static inline std::atomic<int> s_Constructed{0};
    static inline std::atomic<int> s_Destroyed{0};
    // Run by the destructor, on whichever thread frees the object.
    static inline void (*s_DestructorHook)() = nullptr;

    static const RTTI* GetTypeStatic() { return &s_Type; }
    const RTTI* GetTypeInfoVirtualInternal() const override { return &s_Type; }

    TestObject(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode) { ++s_Constructed; }
    ~TestObject() override
    {
        ++s_Destroyed;
        if (s_DestructorHook != nullptr)
            s_DestructorHook();
    }
};

template <class T>
void RegisterTestClass(RTTI* record, const RTTI* base, const char* name, int32_t id, bool isAbstract = false)
{
    TypeRegistrationDesc desc;
    desc.type = record;
    desc.init.base = const_cast<RTTI*>(base);
    desc.init.className = name;
    desc.init.persistentTypeID = id;
    desc.init.size = sizeof(T);
    desc.init.isAbstract = isAbstract;
    if (!isAbstract)
        desc.init.factory = &ProduceObjectInstance<T>;
    TypeManager::Get().RegisterType(desc);
}

// A behaviour that records what happens to it, for checking call sequences. Events are
// "Awake<mode>", "Deactivate<op>", "Add", "Remove", "WillDestroy" and the message handlers' names.
class RecordingComponent : public Behaviour
{
public:
    static inline RTTI s_Type;
    static inline std::vector<std::string> s_Log;
    // Called after each event is recorded; tests use it to act from inside callbacks.
    static inline std::function<void(RecordingComponent&, const std::string&)> s_Hook;

    static const RTTI* GetTypeStatic() { return &s_Type; }
    const RTTI* GetTypeInfoVirtualInternal() const override { return &s_Type; }
    RecordingComponent(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode) {}

    void Record(const std::string& event)
    {
        const GameObject* owner = GetGameObjectPtr();
        s_Log.push_back(event + ":" + (owner != nullptr ? owner->GetName() : "?") + m_Tag);
        if (s_Hook)
            s_Hook(*this, event);
    }
    // A hook may destroy this component: then nothing of it may be touched any more.
    bool RecordAndSurvive(const std::string& event)
    {
        const int32_t id = GetInstanceID();
        Record(event);
        return Object::IDToPointer(id) == this;
    }
    void AwakeFromLoad(AwakeFromLoadMode mode) override
    {
        if (RecordAndSurvive("Awake" + std::to_string(mode)))
            Behaviour::AwakeFromLoad(mode);
    }
    void Deactivate(DeactivateOperation operation) override
    {
        if (RecordAndSurvive("Deactivate" + std::to_string(operation)))
            Behaviour::Deactivate(operation);
    }
    void AddToManager() override { Record("Add"); }
    void RemoveFromManager() override { Record("Remove"); }
    void WillDestroyComponent() override { Record("WillDestroy"); }

    std::string m_Tag;
};

// Inherits the message handlers of RecordingComponent and overrides one.
class RecordingChild : public RecordingComponent
{
public:
    static inline RTTI s_Type;
    static const RTTI* GetTypeStatic() { return &s_Type; }
    const RTTI* GetTypeInfoVirtualInternal() const override { return &s_Type; }
    RecordingChild(MemLabelId label, ObjectCreationMode mode) : RecordingComponent(label, mode) {}
};

// Stand-ins for component classes whose code is written elsewhere (colliders, renderers, the
// transform): a behaviour that reports the stand-in's record as its type, so that the component
// rules see a real BoxCollider2D or Camera.
class StandInComponent : public Behaviour
{
public:
    StandInComponent(MemLabelId label, ObjectCreationMode mode, const RTTI* type)
        : Behaviour(label, mode), m_Type(type)
    {
    }
    const RTTI* GetTypeInfoVirtualInternal() const override { return m_Type; }

private:
    const RTTI* m_Type;
};

template <RTTI& Record>
Object* ProduceStandIn(MemLabelId label, ObjectCreationMode mode)
{
    return ZELTA_NEW(StandInComponent, label)(label, mode, &Record);
}

inline void InstallStandInFactories()
{
#define ZELTA_CLASS(identifier, name, base, flags)                                                           \
    if (ZeltaTypes::name.factory == nullptr && !ZeltaTypes::name.isAbstract &&                               \
        ZeltaTypes::name.IsDerivedFrom(&ZeltaTypes::Component))                                              \
        ZeltaTypes::name.factory = &ProduceStandIn<ZeltaTypes::name>;
#include "Runtime/BaseClasses/ClassTable.h"
#undef ZELTA_CLASS
}

// A transform hierarchy of our own for the game object tests: parent links set by the tests.
struct FakeHierarchy
{
    static inline std::map<GameObject*, GameObject*> s_Parent;
    static inline std::map<GameObject*, std::vector<GameObject*>> s_Children;

    static void SetParent(GameObject& child, GameObject* parent)
    {
        Detach(child);
        s_Parent[&child] = parent;
        if (parent != nullptr)
            s_Children[parent].push_back(&child);
    }
    static void Detach(GameObject& child)
    {
        GameObject* parent = s_Parent[&child];
        if (parent == nullptr)
            return;
        std::vector<GameObject*>& siblings = s_Children[parent];
        for (size_t i = 0; i < siblings.size(); ++i)
        {
            if (siblings[i] == &child)
            {
                siblings.erase(siblings.begin() + i);
                break;
            }
        }
        s_Parent[&child] = nullptr;
    }
    static void Clear()
    {
        s_Parent.clear();
        s_Children.clear();
    }
    static GameObject* GetParent(GameObject& gameObject)
    {
        auto found = s_Parent.find(&gameObject);
        return found == s_Parent.end() ? nullptr : found->second;
    }
    static int GetChildCount(GameObject& gameObject)
    {
        auto found = s_Children.find(&gameObject);
        return found == s_Children.end() ? 0 : static_cast<int>(found->second.size());
    }
    static GameObject* GetChild(GameObject& gameObject, int index) { return s_Children[&gameObject][index]; }
    static inline const GameObjectHierarchyCallbacks kCallbacks = {GetParent, GetChildCount, GetChild, Detach,
                                                                   nullptr};
};

// What the message handler logged while resolving the handlers of the test classes.
inline std::string& ResolveCallbacksLog()
{
    static std::string s_Log;
    return s_Log;
}

template <const char* Event>
void RecordMessage(Object* receiver, int, MessageData&)
{
    static_cast<RecordingComponent*>(receiver)->Record(Event);
}
inline constexpr char kLayersEvent[] = "Layers";
inline constexpr char kVisibleEvent[] = "Visible";
inline constexpr char kChildVisibleEvent[] = "ChildVisible";
inline constexpr char kBadEvent[] = "Bad";

inline void RecordRemoved(Object* receiver, int, MessageData& data)
{
    static_cast<RecordingComponent*>(receiver)->Record(
        data.type == &ZeltaTypes::Component ? "Removed" : "RemovedBadType");
}

inline void EnsureObjectModelForTests()
{
    static const bool s_Ready = []
    {
        RegisterAllClasses();
        RegisterTestClass<TestObject>(&TestObject::s_Type, TypeOf<NamedObject>(), "TestObject",
                                      kClassTestObject);
        RegisterTestClass<RecordingComponent>(&RecordingComponent::s_Type, TypeOf<Behaviour>(),
                                              "RecordingComponent", kClassRecordingComponent);
        RegisterTestClass<RecordingChild>(&RecordingChild::s_Type, &RecordingComponent::s_Type,
                                          "RecordingChild", kClassRecordingChild);
        TypeManager::Get().InitializeAllTypes();
        MessageHandler& handler = MessageHandler::Get();
        handler.Initialize(TypeManager::Get(), TypeOf<Object>());
        TypeManager::Get().CallInitializeTypes();
        handler.RegisterMessageCallback(&RecordingComponent::s_Type, kOnLayersChanged,
                                        RecordMessage<kLayersEvent>, nullptr);
        handler.RegisterMessageCallback(&RecordingComponent::s_Type, kOnBecameVisible,
                                        RecordMessage<kVisibleEvent>, nullptr);
        handler.RegisterMessageCallback(&RecordingChild::s_Type, kOnBecameVisible,
                                        RecordMessage<kChildVisibleEvent>, nullptr);
        handler.RegisterMessageCallback(&RecordingComponent::s_Type, kOnDidRemoveComponent, RecordRemoved,
                                        &ZeltaTypes::Component);
        // Expects a float where the message carries an int: reported, and never delivered.
        handler.RegisterMessageCallback(&RecordingComponent::s_Type, kOnTransformChanged,
                                        RecordMessage<kBadEvent>, &ZeltaTypes::NonClassFloat);
        LogCapture log;
        handler.ResolveCallbacks();
        ResolveCallbacksLog() = log.Text();
        InstallStandInFactories();
        return true;
    }();
    (void)s_Ready;
}
