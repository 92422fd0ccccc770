// Messages sent by name to script behaviours, and the managed API that scripts use.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/TypeRecords.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/KeyCodes.h"
#include "Runtime/Misc/RuntimeInitializeOnLoadManager.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/ScriptingMessages.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Tests/Runtime/Mono/ScriptTestFixture.h"

namespace
{
using Log = std::vector<std::string>;

MonoObject* BoxInt(int value)
{
    return mono_value_box(mono_domain_get(), mono_get_int32_class(), &value);
}

MonoObject* BoxFloat(float value)
{
    return mono_value_box(mono_domain_get(), mono_get_single_class(), &value);
}

class ScriptMessages : public ScriptFixture
{
};

TEST_F(ScriptMessages, SendMessageConvertsOneArgumentOrRefusesWithTheCount)
{
    GameObject* gameObject = Make("Receiver");
    VudoRuvoviroz* behaviour = AddScript(*gameObject, "MessageReceiver");
    ASSERT_NE(behaviour, nullptr);
    // A disabled behaviour still receives messages by name.
    behaviour->SetEnabled(false);
    struct Case
    {
        const char* method;
        MonoObject* argument;
        Log expected;
        const char* error;
    };
    const Case cases[] = {
        {"NoArgs", BoxInt(1), {"NoArgs"}, ""},
        {"OneInt", BoxInt(5), {"OneInt 5"}, ""},
        {"OneInt", BoxFloat(2.75f), {"OneInt 2"}, ""},
        {"OneFloat", BoxInt(3), {"OneFloat 3"}, ""},
        {"OneString",
         reinterpret_cast<MonoObject*>(ZeltaStrToScriptingString("text")),
         {"OneString text"},
         ""},
        {"Two", BoxInt(1), {}, "Calling function Two with 1 parameter but the function requires 2."},
        {"OneInt", nullptr, {}, "Calling function OneInt with no parameters but the function requires 1."},
        {"Missing", BoxInt(1), {}, ""},
        {"Routine", nullptr, {"Routine1"}, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.method);
        LogCapture log;
        Scripting::SendScriptingMessage(*gameObject, c.method, c.argument);
        EXPECT_EQ(TakeScriptLog(), c.expected);
        if (c.error[0] != '\0')
            EXPECT_NE(log.Text().find(c.error), std::string::npos) << log.Text();
        else
            EXPECT_EQ(log.Text(), "");
    }
    // The coroutine the message started goes on in the next frame.
    RunFrame();
    RunFrame();
    EXPECT_EQ(TakeScriptLog(), Log{"Routine2"});

    // While loaded game objects wake, a message still goes out, with a warning.
    const int restrictions = SetExecutionRestrictions(kLoadingWakeInProgress);
    {
        LogCapture log;
        Scripting::SendScriptingMessage(*gameObject, "NoArgs", nullptr);
        EXPECT_NE(
            log.Text().find("SendMessage cannot be called during Awake, CheckConsistency, or OnValidate."),
            std::string::npos);
    }
    SetExecutionRestrictions(restrictions);
    EXPECT_EQ(TakeScriptLog(), Log{"NoArgs"});

    gameObject->SetSelfActive(false);
    Scripting::SendScriptingMessage(*gameObject, "NoArgs", nullptr);
    EXPECT_EQ(TakeScriptLog(), Log{});
}

TEST_F(ScriptMessages, UpwardsReachesAncestorsAndBroadcastReachesDescendants)
{
    GameObject* root = Make("Root");
    GameObject* middle = Make("Middle", root);
    GameObject* leaf = Make("Leaf", middle);
    for (GameObject* gameObject : {root, middle, leaf})
        ASSERT_NE(AddScript(*gameObject, "ApiMover"), nullptr);
    Scripting::SendScriptingMessageUpwards(*leaf, "Ping", BoxInt(1));
    EXPECT_EQ(TakeScriptLog(), (Log{"Ping 1 on Leaf", "Ping 1 on Middle", "Ping 1 on Root"}));
    Scripting::BroadcastScriptingMessage(*middle, "Ping", BoxInt(2));
    EXPECT_EQ(TakeScriptLog(), (Log{"Ping 2 on Middle", "Ping 2 on Leaf"}));
}

TEST_F(ScriptMessages, ScriptsDriveGameObjectsAndTransformsThroughTheManagedApi)
{
    Transform::InstallGameObjectHierarchyCallbacks();
    LogCapture log;
    ScriptingInvocation run(FixtureMethod("ApiUser", "Run", 0));
    MonoObject* exception = nullptr;
    run.Invoke(&exception);
    EXPECT_EQ(exception, nullptr) << log.Text();
    EXPECT_EQ(TakeScriptLog(),
              (Log{"parent Root children 1", "child at (1.0, 3.0, 3.0)", "translated 2,3,3",
                   "scale (2.0, 2.0, 2.0)", "added True found True transform True", "Ping 7 on Child",
                   "Ping 8 on Child", "active False True", "destroyed True True True"}));
    SetGameObjectHierarchyCallbacks(nullptr);
}
} // namespace

namespace
{
TEST_F(ScriptMessages, StartupMethodsRunThroughTheManagedInvoker)
{
    RuntimeInitializeOnLoadManager* manager =
        CreateObjectFromCode<RuntimeInitializeOnLoadManager>(kAwakeDefault);
    manager->m_AssemblyNames.push_back(kFixtureAssembly);
    manager->m_NamespaceNames.push_back("");
    RuntimeInitializeOnLoadManager::ClassInfo info;
    info.m_ClassName = "StartupMethods";
    info.m_NumOfMethods = 4;
    manager->m_ClassInfos.push_back(info);
    // Static methods run whatever their access; an instance method or a missing one is skipped.
    for (const char* method : {"Second", "NotStatic", "Missing", "First"})
    {
        RuntimeInitializeOnLoadManager::ClassMethodInfo entry;
        entry.m_MethodName = method;
        manager->m_ClassMethodInfos.push_back(entry);
    }
    LogCapture log;
    manager->ExecuteInitializeOnLoad({0, 1, 2, 3});
    EXPECT_EQ(TakeScriptLog(), (Log{"Second", "First"}));
    EXPECT_EQ(log.Text(), "");
    DestroySingleObject(manager);
}
} // namespace

namespace
{
// Engine messages reach scripts through the catch-all handler; those marked not-to-disabled skip a
// disabled behaviour.
TEST_F(ScriptMessages, EngineMessagesReachScriptsWithTheirArgument)
{
    GameObject* gameObject = Make("Engine");
    VudoRuvoviroz* behaviour = AddScript(*gameObject, "EngineMessageReceiver");
    ASSERT_NE(behaviour, nullptr);
    // OnWillRenderObject is declared: the renderers see its bit.
    EXPECT_EQ(gameObject->GetSupportedMessages() & 16, 16);
    MessageData none;
    MessageData paused;
    paused.SetBool(&ZeltaTypes::NonClassBool, true);
    MessageData force;
    force.SetFloat(&ZeltaTypes::NonClassFloat, 1.5f);
    gameObject->SendMessageAny(kOnBecameVisible, none);
    gameObject->SendMessageAny(kOnWillRenderObject, none);
    gameObject->SendMessageAny(kOnApplicationPause, paused);
    gameObject->SendMessageAny(kOnJointBreak, force);
    EXPECT_EQ(TakeScriptLog(),
              (Log{"OnBecameVisible", "OnWillRenderObject", "OnApplicationPause True", "OnJointBreak 1.5"}));
    behaviour->SetEnabled(false);
    gameObject->SendMessageAny(kOnBecameVisible, none);
    gameObject->SendMessageAny(kOnWillRenderObject, none);
    EXPECT_EQ(TakeScriptLog(), Log{"OnBecameVisible"});
}
} // namespace

namespace
{
TEST_F(ScriptMessages, ScriptableObjectsLiveWithoutAGameObject)
{
    LogCapture log;
    ScriptingInvocation run(FixtureMethod("ScriptableObjectUser", "Run", 0));
    run.Invoke();
    EXPECT_EQ(TakeScriptLog(), (Log{"Awake", "OnEnable", "created True", "OnDisable", "OnDestroy",
                                    "destroyed True", "refused True"}));
    EXPECT_NE(
        log.Text().find("Instance of LifecycleLogger couldn't be created. The the script class needs to "
                        "derive from ScriptableObject."),
        std::string::npos)
        << log.Text();
}
} // namespace

namespace
{
std::string ReadInputFromScript()
{
    ScriptingInvocation read(FixtureMethod("InputUser", "Read", 0));
    return ScriptingStringToZeltaStr(read.InvokeString()).c_str();
}

TEST_F(ScriptMessages, ScriptsReadKeysAndAxesFromTheInputManager)
{
    Object* previous = GetManagerFromContext(ManagerContext::kInputManager);
    SetManagerPtrInContext(ManagerContext::kInputManager, nullptr);
    // Without an input manager nothing reads as pressed.
    EXPECT_EQ(ReadInputFromScript(), "False False False False False 0 False");
    InputManager* input = CreateObjectFromCode<InputManager>(kAwakeDefault);
    SetManagerPtrInContext(ManagerContext::kInputManager, input);
    input->SetKeyState(kKeyUpArrow, true);
    EXPECT_EQ(ReadInputFromScript(), "True True True False True 0 False");
    SetManagerPtrInContext(ManagerContext::kInputManager, previous);
    DestroySingleObject(input);
}

// Application.Quit asks the input manager to quit, as the remote's exit key does; without one it does
// nothing.
TEST_F(ScriptMessages, ApplicationQuitRequestsTheQuit)
{
    Object* previous = GetManagerFromContext(ManagerContext::kInputManager);
    SetManagerPtrInContext(ManagerContext::kInputManager, nullptr);
    ScriptingInvocation(FixtureMethod("InputUser", "Quit", 0)).Invoke();
    InputManager* input = CreateObjectFromCode<InputManager>(kAwakeDefault);
    SetManagerPtrInContext(ManagerContext::kInputManager, input);
    EXPECT_FALSE(input->IsQuitRequested());
    ScriptingInvocation(FixtureMethod("InputUser", "Quit", 0)).Invoke();
    EXPECT_TRUE(input->IsQuitRequested());
    EXPECT_TRUE(input->ShouldQuit());
    SetManagerPtrInContext(ManagerContext::kInputManager, previous);
    DestroySingleObject(input);
}
} // namespace

namespace
{
// A wrapper is held by a strong collector handle while its object lives; destroying the object lets
// the handle go, so the collector may take the wrapper.
TEST_F(ScriptMessages, DestroyingAnObjectReleasesItsWrapperHandle)
{
    GameObject* gameObject = Make("Wrapped");
    MonoObject* wrapper = Scripting::ObjectToScriptingObject(gameObject);
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(Scripting::ObjectToScriptingObject(gameObject), wrapper) << "one wrapper per object";
    const uint32_t handle = gameObject->GetScriptingHandle();
    ASSERT_NE(handle, 0u);
    EXPECT_EQ(mono_gchandle_get_target(handle), wrapper);
    DestroyObjectHighLevel(gameObject, true);
    EXPECT_EQ(mono_gchandle_get_target(handle), nullptr);
}
} // namespace
