// Update on 10,000 script behaviours per frame.
//   BehaviourUpdate.Baseline: a raw loop of mono_runtime_invoke over the same cached Update method,
//     as a naive embedding would call it.
//   BehaviourUpdate.Manager: the behaviour manager's Update pass (execution-order buckets, safe
//     iteration, Start check, the call through the method's unmanaged thunk with exceptions caught).
//   BehaviourUpdate.ManagedLoop: one managed loop calling every Update directly (the floor).
#include <benchmark/benchmark.h>

#include <vector>

#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectCreation.h"
#include "Runtime/BaseClasses/TypeInfoManager.h"
#include "Runtime/Mono/BehaviourManager.h"
#include "Runtime/Mono/MonoHost.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/VudoRuvoviroz.h"
#include "Runtime/Registration/RegisterAllClasses.h"
#include "Runtime/Scripting/ScriptingTypes.h"

namespace
{
// Calls Update on one set of script objects in three ways: an embedding call per object, a pass of
// the behaviour manager, and a single embedding call into a managed loop. GetScene does the
// untimed work on first use: it registers the classes, starts Mono, loads the script assemblies,
// creates the objects and runs a first manager pass. The benchmarks share that scene, so its
// objects and methods must stay valid until the process ends. Each checks the ok flag first and
// reports an error instead of timing an incomplete scene.
constexpr int kBehaviours = 10000;

struct Scene
{
    // Set only by the last step of GetScene, so an early return leaves it false even when other
    // fields are already filled.
    bool ok = false;
    MonoMethod* update = nullptr;
    MonoMethod* managedLoop = nullptr;
    std::vector<MonoObject*> instances;
    MonoArray* array = nullptr;
    uint32_t arrayHandle = 0;
};

// Kept for the whole process: Mono runs once per process.
Scene& GetScene()
{
    static Scene& s = *new Scene();
    static bool s_Tried = false;
    if (s_Tried)
        return s;
    // Set before the work starts, so a failed attempt is not repeated: later calls get the same
    // scene with ok still false.
    s_Tried = true;
    RegisterAllClasses();
    TypeManager::Get().InitializeAllTypes();
    MessageHandler::Get().Initialize(TypeManager::Get(), TypeOf<Object>());
    TypeManager::Get().CallInitializeTypes();
    MessageHandler::Get().ResolveCallbacks();
    ManagerContextInitializeClasses();
    const char* argv[] = {"ZeltaBenchmarks"};
    if (!InitializeMonoFromMain({ZELTA_BENCHMARK_MANAGED_DIR}, nullptr, 1, argv, false))
        return s;
    MonoManager* manager = static_cast<MonoManager*>(
        Object::Produce(TypeOf<MonoManager>(), 0, kMemBaseObject, kObjectCreateDefault));
    manager->SetAssemblyNames({"ZeltaEngine.dll", "ZeltaEngine-Editor.dll", "ZeltaBenchmarkScripts.dll"});
    SetManagerPtrInContext(ManagerContext::kMonoManager, manager);
    manager->AwakeFromLoad(kAwakeDefault);
    MonoClass* spinner = manager->GetMonoClassWithAssemblyName("Spinner", "", "ZeltaBenchmarkScripts.dll");
    MonoClass* loop = manager->GetMonoClassWithAssemblyName("SpinnerLoop", "", "ZeltaBenchmarkScripts.dll");
    if (spinner == nullptr || loop == nullptr)
        return s;
    // The last argument is the parameter count: Update takes none, UpdateAll takes the array. A
    // method that is not found gives null, which the final check turns into ok = false.
    s.update = mono_class_get_method_from_name(spinner, "Update", 0);
    s.managedLoop = mono_class_get_method_from_name(loop, "UpdateAll", 1);
    s.array = mono_array_new(mono_domain_get(), spinner, kBehaviours);
    // A strong handle: it keeps the array alive, and through its elements the instances, while the
    // scene holds only raw pointers to them.
    s.arrayHandle = mono_gchandle_new(reinterpret_cast<MonoObject*>(s.array), false);
    for (int i = 0; i < kBehaviours; ++i)
    {
        GameObject* gameObject = CreateGameObject("Spinner");
        auto* behaviour = static_cast<VudoRuvoviroz*>(
            AddComponent(*gameObject, kClassVudoRuvoviroz, reinterpret_cast<ScriptingClass*>(spinner)));
        if (behaviour == nullptr || behaviour->GetInstance() == nullptr)
            return s;
        s.instances.push_back(behaviour->GetInstance());
        // The store goes through the collector's write barrier, which a plain pointer assignment
        // would skip. The array and the vector get the same instances in the same order.
        mono_array_setref(s.array, i, behaviour->GetInstance());
    }
    // Start has run for all of them before anything is timed.
    GetBehaviourManager().Update();
    s.ok = s.update != nullptr && s.managedLoop != nullptr;
    return s;
}

void BehaviourUpdate_Baseline(benchmark::State& state)
{
    Scene& scene = GetScene();
    if (!scene.ok)
    {
        state.SkipWithError("Mono or the benchmark scripts did not load");
        return;
    }
    for (auto _ : state)
    {
        for (MonoObject* instance : scene.instances)
        {
            MonoObject* exception = nullptr;
            // With an exception pointer passed, a managed exception comes back through it instead
            // of going unhandled, and the loop carries on with the next instance.
            mono_runtime_invoke(scene.update, instance, nullptr, &exception);
            benchmark::DoNotOptimize(exception);
        }
    }
}
BENCHMARK(BehaviourUpdate_Baseline)->Name("BehaviourUpdate.Baseline")->Unit(benchmark::kMicrosecond);

void BehaviourUpdate_Manager(benchmark::State& state)
{
    Scene& scene = GetScene();
    if (!scene.ok)
    {
        state.SkipWithError("Mono or the benchmark scripts did not load");
        return;
    }
    for (auto _ : state)
        GetBehaviourManager().Update();
}
BENCHMARK(BehaviourUpdate_Manager)->Name("BehaviourUpdate.Manager")->Unit(benchmark::kMicrosecond);

void BehaviourUpdate_ManagedLoop(benchmark::State& state)
{
    Scene& scene = GetScene();
    if (!scene.ok)
    {
        state.SkipWithError("Mono or the benchmark scripts did not load");
        return;
    }
    // A reference-type argument is passed as the object pointer itself, not as the address of a
    // variable holding it.
    void* arguments[] = {scene.array};
    for (auto _ : state)
    {
        MonoObject* exception = nullptr;
        mono_runtime_invoke(scene.managedLoop, nullptr, arguments, &exception);
        benchmark::DoNotOptimize(exception);
    }
}
BENCHMARK(BehaviourUpdate_ManagedLoop)->Name("BehaviourUpdate.ManagedLoop")->Unit(benchmark::kMicrosecond);
} // namespace
