#pragma once
// One started runtime per test process: Mono runs one root domain per process, so every test of
// this binary shares it (and the script manager with the core and fixture assemblies loaded).
// Tests that start and stop Mono themselves run in a child process (RunInChildProcess).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Mono/MonoHost.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Tests/Runtime/BaseClasses/LogCapture.h"
#include "Tests/Runtime/BaseClasses/ObjectTestSupport.h"

inline constexpr const char* kTestManagedDir = ZELTA_TEST_MANAGED_DIR;
inline constexpr const char* kFixtureAssembly = "Assembly-CSharp.dll";

// Slot 0 the core assembly, slot 1 the editor's (never loaded), then the game's.
inline MonoManager::AssemblyNames TestAssemblyNames()
{
    return {"ZeltaEngine.dll", "ZeltaEngine-Editor.dll", kFixtureAssembly, "SerializationFixtures.dll"};
}

inline MonoManager* CreateTestMonoManager(const MonoManager::AssemblyNames& names)
{
    MonoManager* manager = static_cast<MonoManager*>(
        Object::Produce(TypeOf<MonoManager>(), 0, kMemBaseObject, kObjectCreateDefault));
    manager->SetAssemblyNames(names);
    SetManagerPtrInContext(ManagerContext::kMonoManager, manager);
    manager->AwakeFromLoad(kAwakeDefault);
    return manager;
}

// What starting the shared runtime logged.
inline std::string& MonoStartLog()
{
    static std::string s_Log;
    return s_Log;
}

inline MonoManager& EnsureMonoForTests()
{
    static MonoManager* s_Manager = []
    {
        EnsureObjectModelForTests();
        ManagerContextInitializeClasses();
        LogCapture log;
        const char* argv[] = {"ZeltaMonoTests"};
        if (!InitializeMonoFromMain({kTestManagedDir}, nullptr, 1, argv, false))
        {
            std::fprintf(stderr, "Mono did not start\n");
            std::abort();
        }
        MonoManager* manager = CreateTestMonoManager(TestAssemblyNames());
        MonoStartLog() = log.Text();
        return manager;
    }();
    return *s_Manager;
}

inline MonoClass* FixtureClass(const char* name, const char* nameSpace = "")
{
    return EnsureMonoForTests().GetMonoClassWithAssemblyName(name, nameSpace, kFixtureAssembly);
}

inline ScriptingMethodMono FixtureMethod(const char* className, const char* method, int parameters)
{
    return FindMethodInClass(FixtureClass(className), method, parameters);
}

// Runs this binary again with only `test` selected and ZELTA_MONO_CHILD set, and returns its exit
// status; the child test runs only in that process.
inline int RunInChildProcess(const char* test)
{
    const std::string command = std::string("ZELTA_MONO_CHILD=1 timeout 120 /proc/") +
                                std::to_string(getpid()) + "/exe --gtest_filter=" + test + " >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline bool IsMonoChildProcess()
{
    return std::getenv("ZELTA_MONO_CHILD") != nullptr;
}
