// Script behaviours through their whole life: each case is a script class, a list of actions and
// the callbacks the script must have logged.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectDestruction.h"
#include "Runtime/Scripting/ExecutionOrderManager.h"
#include "Runtime/Scripting/ThreadAndSerializationSafeCheck.h"
#include "Runtime/Serialize/GenerateTypeTreeTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Threads/Thread.h"
#include "Tests/Runtime/Mono/ScriptTestFixture.h"

namespace
{
using Log = std::vector<std::string>;

struct LifecycleCase
{
    const char* name;
    const char* scriptClass;
    std::vector<std::string> actions;
    Log expected;
    // Text the engine log must contain (empty: anything).
    const char* logged = "";
};

class ScriptLifecycle : public ScriptFixture
{
protected:
    void Perform(GameObject& gameObject, VudoRuvoviroz*& behaviour, const std::string& action)
    {
        if (action == "frame")
            RunFrame();
        else if (action == "disable")
            behaviour->SetEnabled(false);
        else if (action == "enable")
            behaviour->SetEnabled(true);
        else if (action == "deactivate")
            gameObject.SetSelfActive(false);
        else if (action == "activate")
            gameObject.SetSelfActive(true);
        else if (action == "destroy")
            DestroyObjectHighLevel(behaviour, true);
        else if (action.rfind("time+", 0) == 0)
            m_Clock.m_Time += std::stod(action.substr(5));
        else
            ADD_FAILURE() << "unknown action " << action;
    }
};

TEST_F(ScriptLifecycle, CallbacksFollowTheLifecycleTable)
{
    const LifecycleCase cases[] = {
        {"whole life",
         "LifecycleLogger",
         {"frame", "frame", "disable", "enable", "deactivate", "activate", "destroy", "frame"},
         {"Awake", "OnEnable", "Start", "FixedUpdate", "Update", "LateUpdate", "FixedUpdate", "Update",
          "LateUpdate", "OnDisable", "OnEnable", "OnDisable", "OnEnable", "OnDisable", "OnDestroy"}},
        {"enabled and disabled before Start never starts; re-enabling queues it again",
         "LifecycleLogger",
         {"disable", "frame", "enable", "frame"},
         {"Awake", "OnEnable", "OnDisable", "OnEnable", "Start", "FixedUpdate", "Update", "LateUpdate"}},
        {"an exception in Awake disables the behaviour",
         "AwakeThrows",
         {"frame", "destroy"},
         {"Awake", "OnDestroy"},
         "awake failed"},
        {"an exception in Update is logged and the next frame updates again",
         "UpdateThrows",
         {"frame", "frame"},
         {"Update 1", "Update 2"},
         "update failed"},
        {"yield null from Start resumes in the next frame after Update",
         "StartYieldsNull",
         {"frame", "frame", "frame"},
         {"Start1", "Update", "Update", "Start2", "Update"}},
        {"WaitForSeconds resumes once the clock passes the delay",
         "WaitsForSeconds",
         {"frame", "frame", "time+0.5", "frame", "time+0.5", "frame"},
         {"before", "after"}},
        {"WaitForSeconds(NaN) never resumes",
         "WaitsForNaN",
         {"frame", "time+1000", "frame", "frame"},
         {"before"},
         "float.NaN has been passed into WaitForSeconds which will result in an infinite wait time."},
        {"WaitForFixedUpdate resumes after the next fixed step, WaitForEndOfFrame at the frame's end",
         "FixedAndEndOfFrame",
         {"frame", "frame"},
         {"start", "FixedUpdate", "fixed", "LateUpdate", "endOfFrame", "FixedUpdate", "LateUpdate"}},
        {"nested coroutines continue their parent; a second waiter on one coroutine is refused",
         "NestedAndWaiters",
         {"frame", "frame", "frame"},
         {"inner1", "waitA", "waitB", "outer1", "nested1", "inner2", "wokeA", "nested2", "outer2"},
         "Another coroutine is already waiting for this coroutine!\nCurrently only one coroutine can wait "
         "for another "
         "coroutine!"},
        {"StopCoroutine by name stops every coroutine its method started, StopAllCoroutines the rest",
         "StopsCoroutines",
         {"frame", "frame", "frame", "frame"},
         {"L", "K", "M", "active 1", "M"}},
        {"StopCoroutine by handle or by enumerator stops only that one",
         "StopsByHandle",
         {"frame", "frame", "frame"},
         {"A", "B", "C", "C", "C"}},
        {"a coroutine whose managed wrapper was collected still resumes",
         "DropsItsCoroutine",
         {"frame", "time+1", "frame", "frame"},
         {"collected", "resumed"}},
        {"Invoke runs once, InvokeRepeating until cancelled; too small a repeat rate throws",
         "Invoker",
         {"frame", "frame", "frame", "frame", "frame", "frame"},
         {"ZeltaException: Invoke repeat rate has to be larger than 0.00001F)", "invoking True False", "Tick",
          "Tick", "Once", "Tick", "cancelled False"}},
    };
    for (const LifecycleCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        ScriptLog().clear();
        LogCapture log;
        GameObject* gameObject = Make("Scripted");
        VudoRuvoviroz* behaviour = AddScript(*gameObject, c.scriptClass);
        ASSERT_NE(behaviour, nullptr);
        ASSERT_NE(behaviour->GetInstance(), nullptr);
        const int32_t behaviourID = behaviour->GetInstanceID();
        for (const std::string& action : c.actions)
        {
            if (Object::IDToPointer(behaviourID) == nullptr && action != "frame")
                continue;
            Perform(*gameObject, behaviour, action);
        }
        EXPECT_EQ(TakeScriptLog(), c.expected);
        EXPECT_NE(log.Text().find(c.logged), std::string::npos) << log.Text();
        DestroyObjectHighLevel(gameObject, true);
        GetDelayedCallManager().ClearAll();
        ScriptLog().clear();
    }
}

TEST_F(ScriptLifecycle, DisabledBehaviourOnAnActiveObjectAwakesWhenLoadedButDoesNotRun)
{
    GameObject* gameObject = Make("Loaded");
    VudoRuvoviroz* behaviour = static_cast<VudoRuvoviroz*>(
        Object::Produce(TypeOf<VudoRuvoviroz>(), 0, kMemBaseObject, kObjectCreateDefault));
    behaviour->Reset();
    behaviour->SetEnabled(false);
    behaviour->SetScript(MonoScript::CreateMonoScriptFromScriptingType(FixtureClass("LifecycleLogger")));
    gameObject->AddComponentInternal(behaviour);
    RunFrame();
    EXPECT_EQ(TakeScriptLog(), (Log{"Awake"}));
    behaviour->SetEnabled(true);
    RunFrame();
    EXPECT_EQ(TakeScriptLog(), (Log{"OnEnable", "Start", "FixedUpdate", "Update", "LateUpdate"}));
}

TEST_F(ScriptLifecycle, EqualOrdersUpdateInTheOrderAdded)
{
    GameObject* gameObject = Make("Ordered");
    ASSERT_NE(AddScript(*gameObject, "LateOrder"), nullptr);
    ASSERT_NE(AddScript(*gameObject, "PlainOrder"), nullptr);
    GameObject* second = Make("Second");
    ASSERT_NE(AddScript(*second, "PlainOrder"), nullptr);
    ASSERT_NE(AddScript(*second, "EarlyOrder"), nullptr);
    RunFrame();
    EXPECT_EQ(TakeScriptLog(), (Log{"Early Second", "Plain Ordered", "Plain Second", "Late Ordered"}));
    // The awake queue and the sort predicates see the same orders.
    const VudoRuvoviroz* early = static_cast<VudoRuvoviroz*>(second->GetComponentPtrAtIndex(1));
    EXPECT_EQ(ExecutionOrderManager::Get().GetScriptExecutionOrder(early->GetInstanceID()), -5);
    EXPECT_EQ(ExecutionOrderManager::Get().GetScriptExecutionOrder(
                  gameObject->GetComponentPtrAtIndex(0)->GetInstanceID()),
              5);
}

TEST_F(ScriptLifecycle, AddComponentRefusesWhatCannotRunWithItsMessage)
{
    GameObject* gameObject = Make("Target");
    ASSERT_NE(AddScript(*gameObject, "OnlyOne"), nullptr);
    struct Case
    {
        const char* scriptClass;
        const char* message;
    };
    const Case cases[] = {
        {"AbstractScript", "Can't add script behaviour AbstractScript. The script class can't be abstract!"},
        {"NotABehaviour",
         "Can't add script behaviour NotABehaviour. The script needs to derive from VudoRuvoviroz!"},
        {"OnlyOne", "Can't add 'OnlyOne' to Target because a 'OnlyOne' is already added to the game object!"},
        {"DerivedOnlyOne",
         "Can't add 'DerivedOnlyOne' to Target because a 'OnlyOne' is already added to the game "
         "object!\nA GameObject can only contain one 'OnlyOne' component."},
    };
    for (const Case& c : cases)
    {
        ZeltaStr error;
        EXPECT_EQ(AddScript(*gameObject, c.scriptClass, &error), nullptr) << c.scriptClass;
        EXPECT_EQ(error, c.message);
    }
    EXPECT_EQ(gameObject->GetComponentCount(), 1);

    // What a script requires is added first, once.
    GameObject* needy = Make("Needy");
    ASSERT_NE(AddScript(*needy, "NeedsOthers"), nullptr);
    EXPECT_EQ(TakeScriptLog(), Log{"Awake with True True"});
    EXPECT_EQ(needy->GetComponentCount(), 3);
}
} // namespace

namespace
{
// Behaviours added during an update pass first update in the next pass; one destroyed during the
// pass is not visited.
TEST_F(ScriptLifecycle, ChangesDuringAnUpdatePassTakeEffectSafely)
{
    GameObject* gameObject = Make("Spawning");
    ASSERT_NE(AddScript(*gameObject, "Spawner"), nullptr);
    ASSERT_NE(AddScript(*gameObject, "Victim"), nullptr);
    RunFrame();
    EXPECT_EQ(TakeScriptLog(), (Log{"Spawner 1"}));
    RunFrame();
    EXPECT_EQ(TakeScriptLog(), (Log{"Spawner 2", "Plain Spawning"}));
}
} // namespace

namespace
{
TEST_F(ScriptLifecycle, EngineCallsFromAConstructorAreReportedOnce)
{
    ResetThreadAndSerializationSafeCheckReports();
    LogCapture log;
    GameObject* first = Make("Built");
    ASSERT_NE(AddScript(*first, "TouchesEngineInConstructor"), nullptr);
    GameObject* second = Make("Again");
    ASSERT_NE(AddScript(*second, "TouchesEngineInConstructor"), nullptr);
    EXPECT_EQ(TakeScriptLog(), (Log{"Awake True Built", "Awake True Again"}));
    EXPECT_EQ(
        log.Count("Object.get_name is not allowed to be called from a VudoRuvoviroz constructor (or instance "
                  "field initializer), call it in Awake or Start instead. Called from VudoRuvoviroz "
                  "'TouchesEngineInConstructor' on game object 'Built'."),
        1u)
        << log.Text();
    ResetThreadAndSerializationSafeCheckReports();
}
} // namespace

namespace
{
// The base fields every script behaviour stores before its script's own fields.
TEST_F(ScriptLifecycle, TransferWritesTheBaseFieldsInOrder)
{
    GameObject* gameObject = Make("Stored");
    VudoRuvoviroz* behaviour = AddScript(*gameObject, "LifecycleLogger");
    ASSERT_NE(behaviour, nullptr);
    TypeTree tree;
    GenerateTypeTree(*behaviour, tree, kNoTransferInstructionFlags);
    std::vector<std::pair<std::string, std::string>> fields;
    for (size_t i = 0; i < tree.GetNodeCount(); ++i)
    {
        const TypeTreeNode& node = tree.GetNode(i);
        if (node.m_Level == 1)
            fields.emplace_back(tree.GetString(node.m_NameStrOffset), tree.GetString(node.m_TypeStrOffset));
    }
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"m_GameObject", "PPtr<GameObject>"},
        {"m_Enabled", "UInt8"},
        {"m_Script", "PPtr<MonoScript>"},
        {"m_Name", "string"},
    };
    EXPECT_EQ(fields, expected);
    EXPECT_STREQ(tree.GetString(tree.GetNode(0).m_TypeStrOffset), "VudoRuvoviroz");
}
} // namespace

namespace
{
TEST_F(ScriptLifecycle, AnimationWritesTellTheScript)
{
    GameObject* gameObject = Make("Animated");
    VudoRuvoviroz* behaviour = AddScript(*gameObject, "Animated");
    ASSERT_NE(behaviour, nullptr);
    behaviour->AwakeFromLoad(kAwakeDefault);
    EXPECT_EQ(TakeScriptLog(), Log{});
    behaviour->AwakeFromLoad(kAwakeScriptBehaviourFlag);
    EXPECT_EQ(TakeScriptLog(), Log{"OnDidApplyAnimationProperties"});
}
} // namespace

namespace
{
// The loading thread builds script instances: it is attached to the runtime for that, so the
// constructor runs and the instance survives. The thread is an engine thread, started as the engine
// starts its loading thread.
TEST_F(ScriptLifecycle, InstancesBuiltOnAnotherThreadRunTheirConstructor)
{
    MonoScript* script = MonoScript::CreateMonoScriptFromScriptingType(FixtureClass("BuiltOffTheMainThread"));
    VudoRuvoviroz* behaviour = static_cast<VudoRuvoviroz*>(
        Object::Produce(TypeOf<VudoRuvoviroz>(), 0, kMemBaseObject, kObjectCreateDefault));
    behaviour->Reset();
    VudoRuvoviroz* second = static_cast<VudoRuvoviroz*>(
        Object::Produce(TypeOf<VudoRuvoviroz>(), 0, kMemBaseObject, kObjectCreateDefault));
    second->Reset();
    // The same thread attaches again for each instance it builds.
    struct Work
    {
        MonoScript* script;
        VudoRuvoviroz* first;
        VudoRuvoviroz* second;
    } work{script, behaviour, second};
    Thread loader;
    ASSERT_TRUE(loader.Run(
        [](void* data) -> void*
        {
            Work& work = *static_cast<Work*>(data);
            work.first->SetScript(work.script);
            work.second->SetScript(work.script);
            return nullptr;
        },
        &work));
    loader.WaitForExit(false);
    ASSERT_NE(second->GetInstance(), nullptr);
    DestroySingleObject(second);
    ASSERT_NE(behaviour->GetInstance(), nullptr);
    mono_gc_collect(mono_gc_max_generation());
    GameObject* gameObject = Make("Loaded");
    gameObject->AddComponentInternal(behaviour);
    EXPECT_EQ(TakeScriptLog(), Log{"Awake 2"});
}
} // namespace
