#pragma once
// Mono runs once per process, and every benchmark of this program shares it: the player's classes
// registered, the runtime started, and one script manager listing the benchmark scripts and the
// serialization test fixtures. Null when the runtime did not start.
#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/TypeInfoManager.h"
#include "Runtime/Mono/MonoHost.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Registration/RegisterAllClasses.h"

inline MonoManager* EnsureMonoForBenchmarks()
{
    static MonoManager* s_Manager = []() -> MonoManager*
    {
        // Another benchmark of the program may have registered the classes already (registering twice
        // is refused).
        if (TypeManager::Get().ClassIDToTypeInfo(kClassTimeManager) == nullptr)
        {
            RegisterAllClasses();
            TypeManager::Get().InitializeAllTypes();
            MessageHandler::Get().Initialize(TypeManager::Get(), TypeOf<Object>());
            TypeManager::Get().CallInitializeTypes();
            MessageHandler::Get().ResolveCallbacks();
        }
        ManagerContextInitializeClasses();
        const char* argv[] = {"ZeltaBenchmarks"};
        if (!InitializeMonoFromMain({ZELTA_BENCHMARK_MANAGED_DIR}, nullptr, 1, argv, false))
            return nullptr;
        MonoManager* manager = static_cast<MonoManager*>(
            Object::Produce(TypeOf<MonoManager>(), 0, kMemBaseObject, kObjectCreateDefault));
        manager->SetAssemblyNames({"ZeltaEngine.dll", "ZeltaEngine-Editor.dll", "ZeltaBenchmarkScripts.dll",
                                   "SerializationFixtures.dll"});
        SetManagerPtrInContext(ManagerContext::kMonoManager, manager);
        manager->AwakeFromLoad(kAwakeDefault);
        return manager;
    }();
    return s_Manager;
}
