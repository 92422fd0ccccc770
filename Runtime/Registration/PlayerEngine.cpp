// The engine's two start-up phases (before and after the graphics device exists) and its clean-up.
// Services of areas this build does not have yet (the development link, the profilers, the render
// buffer manager, the shader system) have no step here; they join these lists when they exist.
#include <vector>

#include "Runtime/BaseClasses/BatchDelete.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/ObjectQueries.h"
#include "Runtime/BaseClasses/TypeInfoManager.h"
#include "Runtime/BaseClasses/TypeRecords.h"
#include "Runtime/Core/EngineVersion.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Jobs/BackgroundJobQueue.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/GlobalCallbacks.h"
#include "Runtime/Misc/ModuleManager.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/PlayerStartup.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Registration/RegisterAllClasses.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/VirtualFileSystem/AsyncReadManager.h"

namespace
{
bool s_EngineInitialized = false;
bool s_EngineGraphicsInitialized = false;

// Everything alive, destroyed one at a time by identifier: destroying a game object takes its
// components with it, so a pointer list would dangle.
void DestroyAllObjects()
{
    ObjectList objects;
    FindObjectsOfType(&ZeltaTypes::Object, objects);
    std::vector<int32_t> identifiers;
    identifiers.reserve(objects.size());
    // Game objects first: they take their components along in the order the object model wants.
    for (Object* object : objects)
        if (object->IsDerivedFrom(&ZeltaTypes::GameObject))
            identifiers.push_back(object->GetInstanceID());
    for (Object* object : objects)
        if (!object->IsDerivedFrom(&ZeltaTypes::GameObject))
            identifiers.push_back(object->GetInstanceID());
    for (int32_t identifier : identifiers)
    {
        if (Object* object = Object::IDToPointer(identifier))
            DestroySingleObject(object);
    }
}
} // namespace

bool InitializeEngineNoGraphics()
{
    CurrentThread::SetMainThread();
    s_EngineInitialized = true;
    InitializeBatchDelete();
    RegisterAllClasses();
    TypeManager& types = TypeManager::Get();
    if (!types.InitializeAllTypes())
        return false;
    InitializeAsyncReadManager();
    MessageHandler::Get().Initialize(types, &ZeltaTypes::Object);
    ManagerContextInitializeClasses();
    ModuleManager& modules = ModuleManager::Get();
    modules.Load();
    modules.GetInitializeModuleCallbacks().Invoke();
    InitScreenManager();
    types.CallInitializeTypes();
    InitPlayerLoopCallbacks();
    return true;
}

bool InitializeEngineGraphics(bool /*batchMode*/)
{
    if (s_EngineGraphicsInitialized)
        return true;
    s_EngineGraphicsInitialized = true;
    printf_console("Initialize engine version: %s (zelta)\n", kZeltaEngineVersion);
    CreateJobSystem();
    TypeManager::Get().CallPostInitializeTypes();
    MessageHandler::Get().ResolveCallbacks();
    GlobalCallbacks::Get().initializedEngineGraphics.Invoke();
    return true;
}

void CleanupEngine()
{
    if (!s_EngineInitialized)
        return;
    s_EngineInitialized = false;
    if (IsGfxDevice())
        GetGfxDevice().FinishRendering();
    DestroyAllObjects();
    MessageHandler::Get().Cleanup();
    TypeManager::Get().CleanupAllTypes();
    ModuleManager::Get().GetCleanupModuleCallbacks().Invoke();
    CleanupBatchDelete();
    ReleaseScreenManager();
    s_EngineGraphicsInitialized = false;
}
