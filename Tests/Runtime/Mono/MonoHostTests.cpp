#include "Runtime/Mono/MonoHost.h"

#include <gtest/gtest.h>

#include "Tests/Runtime/Mono/MonoTestSupport.h"

namespace
{
TEST(MonoHost, DebuggerAgentListensOnLoopbackOnly)
{
    const ZeltaStr options = BuildDebuggerAgentOptions(GetDebuggerAgentPort(123456));
    EXPECT_EQ(options, "--debugger-agent=transport=dt_socket,server=y,suspend=n,address=127.0.0.1:56456");
    EXPECT_EQ(options.find("0.0.0.0"), ZeltaStr::npos);
    EXPECT_EQ(GetDebuggerAgentPort(999), 56999u);
    EXPECT_EQ(GetDebuggerAgentPort(1000), 56000u);
}

TEST(MonoHost, StartsOnceAndLogsItsPaths)
{
    EnsureMonoForTests();
    EXPECT_TRUE(IsMonoInitialized());
    const std::string& log = MonoStartLog();
    EXPECT_NE(log.find(std::string("Mono path[0] = '") + kTestManagedDir + "'"), std::string::npos) << log;
    EXPECT_NE(log.find("Mono config path = '/etc'"), std::string::npos) << log;
    EXPECT_NE(log.find("- Completed reload, in"), std::string::npos) << log;
    // Every required entry of the core table is present in the core assembly.
    EXPECT_EQ(log.find("Unable to find"), std::string::npos) << log;
    EXPECT_STREQ(std::getenv("MONO_THREADS_SUSPEND"), "preemptive");

    LogCapture again;
    EXPECT_FALSE(InitializeMonoFromMain({kTestManagedDir}, nullptr, 0, nullptr, false));
    EXPECT_TRUE(again.Contains("Mono can be started only once per process"));
}

// Start and stop in a process of its own: after CleanupMono the runtime is gone for good.
TEST(MonoHostChild, StartAndStop)
{
    if (!IsMonoChildProcess())
        GTEST_SKIP() << "runs in the child process of MonoHost.StartAndStopInAChildProcess";
    EnsureObjectModelForTests();
    ASSERT_FALSE(IsMonoInitialized());
    // A folder whose name would split the search path is refused before anything starts.
    EXPECT_FALSE(InitializeMonoFromMain({"/tmp/a:b"}, nullptr, 0, nullptr, false));
    EXPECT_FALSE(InitializeMonoFromMain({}, nullptr, 0, nullptr, false));
    // Without the debugger agent: a listening agent keeps the runtime from shutting down.
    ASSERT_TRUE(InitializeMonoFromMain({kTestManagedDir}, nullptr, 0, nullptr, false));
    EXPECT_TRUE(IsMonoInitialized());
    EXPECT_EQ(GetMonoPaths().size(), 1u);
    ManagerContextInitializeClasses();
    {
        // Without the core assembly the reload fails as a whole and leaves no scripts.
        LogCapture log;
        MonoManager* broken = CreateTestMonoManager({"Missing.dll", "", kFixtureAssembly});
        EXPECT_EQ(broken->GetAssembly(0), nullptr);
        EXPECT_EQ(broken->GetAssembly(2), nullptr);
        EXPECT_TRUE(log.Contains("Loading script assembly \"")) << log.Text();
        EXPECT_EQ(broken->ReloadAssembly(), MonoManager::kReloadFailed);
        EXPECT_EQ(GetCoreScriptingClasses().object, nullptr);
        DestroySingleObject(broken);
    }
    {
        // The core and the game's assemblies in one reload; a second reload is reported.
        MonoManager* manager = CreateTestMonoManager(TestAssemblyNames());
        EXPECT_NE(GetCoreScriptingClasses().object, nullptr);
        LogCapture log;
        EXPECT_EQ(manager->ReloadAssembly(), MonoManager::kReloadSucceeded);
        EXPECT_TRUE(log.Contains("Reload Assembly may not be called multiple times in the player"));
        DestroySingleObject(manager);
    }
    CleanupMono();
    EXPECT_FALSE(IsMonoInitialized());
    EXPECT_TRUE(IsMonoShutDown());
    EXPECT_TRUE(GetMonoPaths().empty());
    EXPECT_FALSE(InitializeMonoFromMain({kTestManagedDir}, nullptr, 0, nullptr, false));
}

TEST(MonoHost, StartAndStopInAChildProcess)
{
    EXPECT_EQ(RunInChildProcess("MonoHostChild.StartAndStop"), 0);
}
} // namespace
