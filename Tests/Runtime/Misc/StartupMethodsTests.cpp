/*
 * Checks that start-up methods run before and after a scene wakes up, and that graphics settings
 * return the right built-in shader record. The fixture installs a manager with a small hand-made
 * method table, and the tests fire the global scene callbacks and compare the calls that an
 * invoker collected in gInvoked. Invoker and manager are process-wide, so the fixture puts them in
 * place for each test and takes them out afterwards.
 */
#include "Runtime/Misc/RuntimeInitializeOnLoadManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Misc/GlobalCallbacks.h"
#include "Runtime/Misc/GraphicsSettings.h"
#include "Tests/Runtime/BaseClasses/LogCapture.h"
#include "Tests/Runtime/BaseClasses/ObjectTestSupport.h"

namespace
{
// Global, because the invoker lambda captures nothing and needs somewhere to leave its calls.
std::vector<std::string> gInvoked;

// Builds a table of two classes and four methods, with damaged entries placed among the good ones.
class StartupMethods : public testing::Test
{
protected:
    void SetUp() override
    {
        EnsureObjectModelForTests();
        gInvoked.clear();
        SetRuntimeInitializeOnLoadInvoker(
            [](const char* assembly, const char* nameSpace, const char* className, const char* method) {
                gInvoked.push_back(std::string(assembly) + ":" + nameSpace + "." + className + "." + method);
            });
        m_Manager = CreateObjectFromCode<RuntimeInitializeOnLoadManager>(kAwakeDefault);
        // The manager already in the context is remembered, so that TearDown can put it back for
        // other tests.
        m_Previous = GetManagerFromContext(ManagerContext::kRuntimeInitializeOnLoadManager);
        SetManagerPtrInContext(ManagerContext::kRuntimeInitializeOnLoadManager, m_Manager);
        // Classes refer to these two lists by index. The first namespace is empty, which is why
        // the engine's method is reported as ":.Boot.Early".
        m_Manager->m_AssemblyNames = {"ZeltaEngine.dll", "Game.dll"};
        m_Manager->m_NamespaceNames = {"", "Game"};
        RuntimeInitializeOnLoadManager::ClassInfo engine;
        // Keeps the default indices, which lead to the first assembly and the first namespace.
        engine.m_ClassName = "Boot";
        engine.m_IsZeltaClass = true;
        RuntimeInitializeOnLoadManager::ClassInfo game;
        game.m_AssemblyNameIndex = 1;
        game.m_NamespaceIndex = 1;
        game.m_ClassName = "Setup";
        m_Manager->m_ClassInfos = {engine, game};
        // One variable is reused for all entries, as push_back copies it. "After" therefore keeps
        // class index 1 from "Before", and the damaged entry keeps the name "After".
        RuntimeInitializeOnLoadManager::ClassMethodInfo method;
        method.m_ClassIndex = 0;
        method.m_MethodName = "Early";
        m_Manager->m_ClassMethodInfos.push_back(method);
        method.m_ClassIndex = 1;
        method.m_MethodName = "Before";
        m_Manager->m_ClassMethodInfos.push_back(method);
        method.m_MethodName = "After";
        m_Manager->m_ClassMethodInfos.push_back(method);
        method.m_ClassIndex = 7; // damaged: no such class
        m_Manager->m_ClassMethodInfos.push_back(method);
        // These lists hold positions in m_ClassMethodInfos: 0 is "Early", 1 is "Before", 2 is
        // "After", 3 is the entry with the damaged class, and 42 lies outside the list.
        m_Manager->m_BeforeZeltaMethodExecutionOrders = {0};
        m_Manager->m_BeforeMethodExecutionOrders = {1};
        m_Manager->m_AfterMethodExecutionOrders = {2, 3, 42};
    }
    void TearDown() override
    {
        // The context gets its old pointer back first, so it never refers to a destroyed manager.
        SetManagerPtrInContext(ManagerContext::kRuntimeInitializeOnLoadManager, m_Previous);
        DestroySingleObject(m_Manager);
        SetRuntimeInitializeOnLoadInvoker(nullptr);
    }

    RuntimeInitializeOnLoadManager* m_Manager = nullptr;
    Object* m_Previous = nullptr;
};

TEST_F(StartupMethods, RunAroundTheSceneWakeUpForLoadingModesTwoAndFourOnly)
{
    for (int mode : {2, 4})
    {
        gInvoked.clear();
        LogCapture log;
        GlobalCallbacks::Get().beforeSceneAwakeFromLoad.Invoke(mode);
        // The order matters: the engine's own method runs ahead of the game's.
        EXPECT_EQ(gInvoked,
                  (std::vector<std::string>{"ZeltaEngine.dll:.Boot.Early", "Game.dll:Game.Setup.Before"}));
        // Emptied between the two callbacks, so that each list shows the calls of one phase alone.
        gInvoked.clear();
        GlobalCallbacks::Get().afterSceneAwakeFromLoad.Invoke(mode);
        EXPECT_EQ(gInvoked, std::vector<std::string>{"Game.dll:Game.Setup.After"});
        // Indices that lead outside the lists come from damaged data: reported, skipped.
        EXPECT_TRUE(log.Contains("names class 7, which is not in the class list."));
        EXPECT_TRUE(log.Contains("Start-up method 42 is not in the method list."));
    }
    // The remaining modes have to leave both phases silent, even though the same methods are
    // registered.
    for (int mode : {0, 1, 3})
    {
        gInvoked.clear();
        GlobalCallbacks::Get().beforeSceneAwakeFromLoad.Invoke(mode);
        GlobalCallbacks::Get().afterSceneAwakeFromLoad.Invoke(mode);
        EXPECT_TRUE(gInvoked.empty()) << mode;
    }
}

TEST(GraphicsSettingsRecords, BuiltinShaderTypesSelectTheirRecords)
{
    EnsureObjectModelForTests();
    GraphicsSettings* settings = CreateObjectFromCode<GraphicsSettings>(kAwakeDefault);
    // Each record gets its own mode, so the lookup shows which record it returned.
    const int recordOrder[] = {
        GraphicsSettings::kDeferredShading,    GraphicsSettings::kDeferredReflections,
        GraphicsSettings::kScreenSpaceShadows, GraphicsSettings::kLegacyDeferredLighting,
        GraphicsSettings::kDepthNormals,       GraphicsSettings::kMotionVectors,
        GraphicsSettings::kLightHalo,          GraphicsSettings::kLensFlare,
    };
    // The lookup returns a reference, so writing through it changes the record in the settings.
    for (int i = 0; i < 8; ++i)
        settings->GetBuiltinShaderSettings(recordOrder[i]).m_Mode = 10 + i;
    // Types 2 and 3 give 13 and 12 because the records are ordered differently from the type
    // numbers. The types 8 and -1 are out of range and fall back to the record of type 0, mode 10.
    const std::pair<int, int> cases[] = {{0, 10}, {1, 11}, {2, 13}, {3, 12}, {4, 14},
                                         {5, 15}, {6, 16}, {7, 17}, {8, 10}, {-1, 10}};
    for (const auto& c : cases)
        EXPECT_EQ(settings->GetBuiltinShaderSettings(c.first).m_Mode, c.second) << c.first;
    EXPECT_EQ(settings->GetBuiltinMaterial(1), nullptr);
    EXPECT_EQ(settings->GetBuiltinMaterial(0), nullptr);
    // Compares addresses and not contents: index 9 has to be brought down to the very record of
    // tier 2.
    EXPECT_EQ(&settings->GetTierSettings(9), &settings->GetTierSettings(2));
    DestroySingleObject(settings);
}
} // namespace
