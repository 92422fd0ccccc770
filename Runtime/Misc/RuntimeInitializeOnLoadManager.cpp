/*
 * Runs the start-up methods named in the stored record around the waking of a loaded scene's
 * objects. InitializeClass hooks two free functions into the global callbacks; when a scene load
 * fires them, they look up the current manager and hand it the loading mode, and it walks two
 * order lists for that phase. An order entry is an index into the method list, which leads to a
 * class and from there to its assembly and namespace names. The call itself goes through one
 * invoker shared by the process, which has to be set before the first scene load for the methods
 * to run.
 */
#include "Runtime/Misc/RuntimeInitializeOnLoadManager.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ManagerContextGetters.h"
#include "Runtime/BaseClasses/TypeRecords.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/GlobalCallbacks.h"
#include "Runtime/Serialize/ObjectSerializeRedirect.h"
#include "Runtime/Utilities/StringFormat.h"

ZELTA_DEFINE_OBJECT(RuntimeInitializeOnLoadManager, RuntimeInitializeOnLoadManager)
IMPLEMENT_OBJECT_SERIALIZE(RuntimeInitializeOnLoadManager)

namespace
{
// While this is null, ExecuteInitializeOnLoad still walks the lists and reports bad indices, but
// calls nothing.
RuntimeInitializeOnLoadInvoker gInvoker = nullptr;

// The scene loading modes whose loads run the start-up methods.
bool RunsStartupMethods(int loadingMode)
{
    return loadingMode == 2 || loadingMode == 4;
}

// For a list of 3, indices 0 to 2 pass while -1 and 3 fail; an empty list accepts none.
template <class List>
bool InRange(const List& list, int index)
{
    return index >= 0 && size_t(index) < list.size();
}

// The callback belongs to the class and not to an object, so the manager is looked up at each
// load. Without one the load simply runs no start-up methods.
void BeforeSceneAwake(int loadingMode)
{
    if (const RuntimeInitializeOnLoadManager* manager = GetRuntimeInitializeOnLoadManagerPtr())
        manager->ExecuteBeforeSceneAwake(loadingMode);
}

void AfterSceneAwake(int loadingMode)
{
    if (const RuntimeInitializeOnLoadManager* manager = GetRuntimeInitializeOnLoadManagerPtr())
        manager->ExecuteAfterSceneAwake(loadingMode);
}
} // namespace

RuntimeInitializeOnLoadManager::RuntimeInitializeOnLoadManager(MemLabelId label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode)
{
}

void RuntimeInitializeOnLoadManager::InitializeClass()
{
    GlobalCallbacks::Get().beforeSceneAwakeFromLoad.Register(&BeforeSceneAwake);
    GlobalCallbacks::Get().afterSceneAwakeFromLoad.Register(&AfterSceneAwake);
}

void RuntimeInitializeOnLoadManager::CleanupClass()
{
    // Has to name the same functions that InitializeClass registered, since the function pointer
    // is what identifies the entry.
    GlobalCallbacks::Get().beforeSceneAwakeFromLoad.Unregister(&BeforeSceneAwake);
    GlobalCallbacks::Get().afterSceneAwakeFromLoad.Unregister(&AfterSceneAwake);
}

void RuntimeInitializeOnLoadManager::ExecuteInitializeOnLoad(const IntList& order) const
{
    for (int methodIndex : order)
    {
        // The indices come from the data; one that leads nowhere is damage, not a missing class.
        if (!InRange(m_ClassMethodInfos, methodIndex))
        {
            ErrorString(Format("Start-up method %d is not in the method list.", methodIndex));
            // One bad entry costs only itself; the methods after it still run in their order.
            continue;
        }
        const ClassMethodInfo& method = m_ClassMethodInfos[methodIndex];
        if (!InRange(m_ClassInfos, method.m_ClassIndex))
        {
            ErrorString(Format("Start-up method %d names class %d, which is not in the class list.",
                               methodIndex, method.m_ClassIndex));
            continue;
        }
        const ClassInfo& info = m_ClassInfos[method.m_ClassIndex];
        // Both indices are checked before either list is read. The class name is held in the entry
        // itself, so the message can print it even when these indices are bad.
        if (!InRange(m_AssemblyNames, info.m_AssemblyNameIndex) ||
            !InRange(m_NamespaceNames, info.m_NamespaceIndex))
        {
            ErrorString(Format("Start-up class '%s' names an assembly or namespace outside the lists.",
                               info.m_ClassName.c_str()));
            continue;
        }
        if (gInvoker != nullptr)
            gInvoker(m_AssemblyNames[info.m_AssemblyNameIndex].c_str(),
                     m_NamespaceNames[info.m_NamespaceIndex].c_str(), info.m_ClassName.c_str(),
                     method.m_MethodName.c_str());
    }
}

void RuntimeInitializeOnLoadManager::ExecuteBeforeSceneAwake(int loadingMode) const
{
    if (!RunsStartupMethods(loadingMode))
        return;
    // The Zelta list runs to its end before the other starts, so the order within one list cannot
    // move a method ahead of the first list.
    ExecuteInitializeOnLoad(m_BeforeZeltaMethodExecutionOrders);
    ExecuteInitializeOnLoad(m_BeforeMethodExecutionOrders);
}

void RuntimeInitializeOnLoadManager::ExecuteAfterSceneAwake(int loadingMode) const
{
    if (!RunsStartupMethods(loadingMode))
        return;
    ExecuteInitializeOnLoad(m_AfterZeltaMethodExecutionOrders);
    ExecuteInitializeOnLoad(m_AfterMethodExecutionOrders);
}

void SetRuntimeInitializeOnLoadInvoker(RuntimeInitializeOnLoadInvoker invoker)
{
    // Replaces the previous invoker for later calls; null turns the calls off again.
    gInvoker = invoker;
}

RuntimeInitializeOnLoadManager* GetRuntimeInitializeOnLoadManagerPtr()
{
    return GetManagerOfTypeFromContext<RuntimeInitializeOnLoadManager>(
        ManagerContext::kRuntimeInitializeOnLoadManager);
}
