/*
 * Connects the engine's player loop, load queue and startup-method runner to scripts through
 * function pointers. Once installed, the update, fixed and late steps each drive their own
 * behaviour manager, the load queue asks for an execution order per object, and startup methods
 * are found by name and invoked. Removal sets the same five hooks back to null.
 */
#include "Runtime/Mono/ScriptingPlayerLoop.h"

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Misc/PlayerLoopCallbacks.h"
#include "Runtime/Misc/RuntimeInitializeOnLoadManager.h"
#include "Runtime/Mono/BehaviourManager.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/MonoHost.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/ExecutionOrderManager.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Serialize/AwakeFromLoadQueue.h"

namespace
{
void UpdateBehavioursStep()
{
    // Wrappers finalized since the last frame free their coroutines here, on the main thread.
    Coroutine::ProcessFinalizedWrappers();
    GetBehaviourManager().Update();
}

void FixedUpdateBehavioursStep()
{
    GetFixedBehaviourManager().Update();
}

void LateUpdateBehavioursStep()
{
    GetLateBehaviourManager().Update();
}

int AwakeQueueExecutionOrder(Object& object)
{
    return ExecutionOrderManager::Get().GetScriptExecutionOrder(object.GetInstanceID(), object.GetType());
}

// Gives up silently when the runtime is not up or the class or method is not found.
void InvokeStartupMethod(const char* assembly, const char* nameSpace, const char* className,
                         const char* method)
{
    MonoManager* manager = GetMonoManagerPtr();
    if (!IsMonoInitialized() || manager == nullptr)
        return;
    MonoClass* klass = manager->GetMonoClassWithAssemblyName(className, nameSpace, assembly);
    if (klass == nullptr)
        return;
    // Zero asks for the form without parameters, since the invocation below adds no arguments. The
    // method must also be static, as there is no instance to call it on.
    MonoMethod* found = mono_class_get_method_from_name(klass, method, 0);
    if (found == nullptr || (mono_method_get_flags(found, nullptr) & MONO_METHOD_ATTR_STATIC) == 0)
        return;
    ScriptingInvocation invocation{ScriptingMethodMono{found}};
    invocation.Invoke();
}
} // namespace

void InstallScriptingPlayerLoopSteps()
{
    gPlayerLoopCallbacks.UpdateBehaviours = &UpdateBehavioursStep;
    gPlayerLoopCallbacks.FixedUpdateBehaviours = &FixedUpdateBehavioursStep;
    gPlayerLoopCallbacks.LateUpdateBehaviours = &LateUpdateBehavioursStep;
    AwakeFromLoadQueue::SetExecutionOrderFunction(&AwakeQueueExecutionOrder);
    SetRuntimeInitializeOnLoadInvoker(&InvokeStartupMethod);
}

void RemoveScriptingPlayerLoopSteps()
{
    // The steps are unhooked before the managers' lists are released, so the player loop no longer
    // leads here.
    gPlayerLoopCallbacks.UpdateBehaviours = nullptr;
    gPlayerLoopCallbacks.FixedUpdateBehaviours = nullptr;
    gPlayerLoopCallbacks.LateUpdateBehaviours = nullptr;
    GetBehaviourManager().ReleaseEmptyLists();
    GetFixedBehaviourManager().ReleaseEmptyLists();
    GetLateBehaviourManager().ReleaseEmptyLists();
    AwakeFromLoadQueue::SetExecutionOrderFunction(nullptr);
    SetRuntimeInitializeOnLoadInvoker(nullptr);
}
