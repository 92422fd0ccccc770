// The engine's two start-up phases (before and after the graphics device exists) and its clean-up.
// Services of areas this build does not have yet (the development link, the profilers, the render
// buffer manager, the shader system) have no step here; they join these lists when they exist.
#include <vector>

#include "Runtime/BaseClasses/BatchDelete.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectDestruction.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/ObjectQueries.h"
#include "Runtime/BaseClasses/TypeInfoManager.h"
#include "Runtime/BaseClasses/TypeRecords.h"
#include "Runtime/Camera/RenderSteps.h"
#include "Runtime/Core/EngineVersion.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Jobs/BackgroundJobQueue.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Misc/GlobalCallbacks.h"
#include "Runtime/Misc/ModuleManager.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/PlayerStartup.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Registration/RegisterAllClasses.h"
#include "Runtime/Serialize/SafeBinaryRead.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderGlobals.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/VirtualFileSystem/AsyncReadManager.h"

namespace
{
bool s_EngineInitialized = false;
bool s_EngineGraphicsInitialized = false;

// Everything alive, destroyed by identifier (a destruction takes others along, so pointers would
// dangle): root game objects first, as a scene unload does it, so that their behaviours hear
// OnDestroy and their children go with them; then whatever is left.
void DestroyAllObjects()
{
    ObjectList gameObjects;
    FindObjectsOfType(&ZeltaTypes::GameObject, gameObjects);
    std::vector<int32_t> roots;
    for (Object* object : gameObjects)
        if (static_cast<GameObject*>(object)->GetParent() == nullptr)
            roots.push_back(object->GetInstanceID());
    for (int32_t identifier : roots)
        if (Object* root = Object::IDToPointer(identifier))
            DestroyObjectHighLevel(root, true);

    ObjectList objects;
    FindObjectsOfType(&ZeltaTypes::Object, objects);
    std::vector<int32_t> identifiers;
    identifiers.reserve(objects.size());
    for (Object* object : objects)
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
    // Data written by older class versions is read through the standard conversions.
    InitializeStdConverters();
    MessageHandler::Get().Initialize(types, &ZeltaTypes::Object);
    ManagerContextInitializeClasses();
    ModuleManager& modules = ModuleManager::Get();
    modules.Load();
    modules.GetInitializeModuleCallbacks().Invoke();
    InitScreenManager();
    types.CallInitializeTypes();
    InitPlayerLoopCallbacks();
    InstallRenderingPlayerLoopSteps();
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
    // The built-in resources, then the default shader and textures from them. A data folder without
    // the built-in file still runs (each missing resource is logged); broken shaders then draw nothing.
    BuiltinResourceManager& builtins = GetBuiltinResourceManager();
    builtins.InitializeResources();
    LoadBuiltinGraphicsResources(builtins);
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
    RemoveRenderingPlayerLoopSteps();
    ForgetBuiltinGraphicsResources();
    DestroyAllObjects();
    ReleaseRenderingMemory();
    Material::ReleaseSetPassScratch();
    Tessark::ReleaseGlobalProperties();
    GetBuiltinResourceManager().Cleanup();
    MessageHandler::Get().Cleanup();
    TypeManager::Get().CleanupAllTypes();
    ModuleManager::Get().GetCleanupModuleCallbacks().Invoke();
    CleanupBatchDelete();
    ReleaseScreenManager();
    s_EngineGraphicsInitialized = false;
}
