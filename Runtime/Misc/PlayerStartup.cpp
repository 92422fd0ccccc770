// The player's start-up around the engine's phases: the data folder, the data archive, the global
// managers and their assets.
#include "Runtime/Misc/PlayerStartup.h"

#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <vector>

#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GraphicsCapsGLES.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Misc/GlobalCallbacks.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/PlayerSettingsLoading.h"
#include "Runtime/Misc/PreloadData.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/StringFormat.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveFileSystem.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Runtime/VirtualFileSystem/FileSystemEntry.h"
#include "Runtime/VirtualFileSystem/LocalFileSystem/LocalFileSystemPosix.h"

namespace
{
bool s_GiveChanceToAttachDebugger = false;

// The slots a frame cannot run without: player, input, tags, scripts, graphics, time, build and
// quality settings. A data file that lacks one (or holds something else there) fails start-up
// instead of the first frame.
const int kRequiredManagers[] = {
    ManagerContext::kPlayerSettings, ManagerContext::kInputManager,     ManagerContext::kTagManager,
    ManagerContext::kMonoManager,    ManagerContext::kGraphicsSettings, ManagerContext::kTimeManager,
    ManagerContext::kBuildSettings,  ManagerContext::kQualitySettings,
};

ZeltaStr FailedToLoadManager(int index)
{
    return Format("Failed to load %s (internal index #%i).\r\nMost likely data file is corrupted, or built "
                  "with mismatching\r\neditor and platform support versions.",
                  ManagerContext::GetManagerClassName(index), index);
}

Object* LoadByFileID(const char* path, int64_t fileID)
{
    const int32_t instanceID = GetPersistentManager().GetInstanceIDFromPathAndFileID(path, fileID);
    return PPtr<Object>(instanceID);
}

// Why the GPU cannot run this game, or "" (no device, or not an OpenGL ES one: nothing to refuse).
ZeltaStr GpuUnsupportedReason()
{
    if (!IsGfxDevice())
        return ZeltaStr();
    GfxDeviceGLES* device = dynamic_cast<GfxDeviceGLES*>(&GetRealGfxDevice());
    if (device == nullptr)
        return ZeltaStr();
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    const bool linear = settings != nullptr && settings->GetColorSpace() == 1;
    return ZeltaStr(CheckGPUSupported(device->GetApi().GetCaps(), linear).c_str());
}

bool IsDirectory(const char* path)
{
    struct stat status;
    return stat(path, &status) == 0 && S_ISDIR(status.st_mode);
}
} // namespace

bool GetGiveChanceToAttachDebugger()
{
    return s_GiveChanceToAttachDebugger;
}

ZeltaStr SelectDataFolder()
{
    // The folder is fixed for the process (kept without an allocation of its own, as it outlives the
    // memory manager's report); whether it exists is asked every time, so that a player started on a
    // missing folder is refused rather than run on nothing.
    static char s_DataFolder[4096] = {};
    if (s_DataFolder[0] == '\0')
    {
        const ZeltaStr folder =
            AppendPathName(GetFileSystem().GetLocalHandler().GetApplicationPath(), "resources/Data");
        if (folder.size() >= sizeof(s_DataFolder))
            return ZeltaStr();
        std::memcpy(s_DataFolder, folder.c_str(), folder.size() + 1);
    }
    return IsDirectory(s_DataFolder) ? ZeltaStr(s_DataFolder) : ZeltaStr();
}

void AddPathRemapsForBuiltinResources(const char* applicationPath)
{
    RegisterBuiltinResourcePathRemaps(applicationPath);
}

ZeltaStr CheckRequiredManagers()
{
    const ManagerContext& context = GetManagerContext();
    for (int index : kRequiredManagers)
    {
        Object* manager = GetManagerFromContext(index);
        const RTTI* type = context.GetManagerType(index);
        if (manager == nullptr || type == nullptr || !manager->IsDerivedFrom(type))
            return FailedToLoadManager(index);
    }
    return ZeltaStr();
}

bool PlayerInitEngineNoGraphics(const char* dataFolder, const char* applicationPath)
{
    s_GiveChanceToAttachDebugger = std::getenv("ZELTA_GIVE_CHANCE_TO_ATTACH_DEBUGGER") != nullptr;

    LocalFileSystemHandler::SetCurrentDirectory(dataFolder);
    InitPathNamePersistentManager(dataFolder);
    AddPathRemapsForBuiltinResources(applicationPath);

    if (!InitializeEngineNoGraphics())
    {
        printf_console("PlayerInitEngineNoGraphics: InitializeEngine failed\n");
        return false;
    }

    InstallArchiveDataFolderFactory();
    const ZeltaStr archivePath = AppendPathName(dataFolder, "data.zelta3d");
    struct stat status;
    if (stat(archivePath.c_str(), &status) == 0)
        GetFileSystem().MountDataFolderFileSystem(dataFolder, archivePath.c_str());

    // Through the file system, so that the data archive is asked before the folder.
    const ZeltaStr managersPath = AppendPathName(dataFolder, "globalgamemanagers");
    if (!FileSystemEntry(managersPath.c_str()).Exists())
    {
        printf_console("No GlobalGameManagers file was found, quitting player!\n");
        return false;
    }

    const ZeltaStr error = PlayerLoadSettingsAndInput("globalgamemanagers");
    if (!error.empty())
    {
        printf_console("PlayerInitEngineNoGraphics settings: %s\n", error.c_str());
        return false;
    }
    GlobalCallbacks::Get().initializedEngineNoGraphics.Invoke();
    return true;
}

ZeltaStr PlayerLoadGlobalManagers(const char* managersFile, const char* assetsFile, uint32_t mask)
{
    const ManagerContext& context = GetManagerContext();
    for (int fileID = 1; fileID <= 24; ++fileID)
    {
        const int index = fileID - 1;
        const RTTI* type = context.GetManagerType(index);
        if ((mask & (1u << index)) == 0 || type == nullptr)
            continue;
        Object* object = LoadByFileID(managersFile, fileID);
        if (object != nullptr && !object->IsDerivedFrom(type))
            object = nullptr;
        // A manager made with its defaults before the file's was loaded (a getter asked early) gives
        // way to the file's and is not left behind.
        Object* previous = GetManagerFromContext(index);
        SetManagerPtrInContext(index, object);
        if (previous != nullptr && previous != object && !previous->IsPersistent())
            DestroySingleObject(previous);
    }

    Object* preload = LoadByFileID(assetsFile, 1);
    if (preload == nullptr || !preload->IsDerivedFrom<PreloadData>())
        return ZeltaStr("PreloadData is missing. It should always be there.");

    PersistentManager& persistent = GetPersistentManager();
    const PreloadData::AssetList& assets = static_cast<PreloadData*>(preload)->GetAssets();
    std::vector<int32_t> instanceIDs;
    instanceIDs.reserve(assets.size());
    for (const PPtr<Object>& asset : assets)
        if (asset.GetInstanceID() != 0)
            instanceIDs.push_back(asset.GetInstanceID());
    if (!instanceIDs.empty())
        persistent.LoadObjectsThreaded(instanceIDs.data(), int(instanceIDs.size()), nullptr);
    if (!persistent.LoadFileCompletely(assetsFile))
        return ZeltaStr("PlayerInitEngineGraphics: Loading game manager assets failed");
    return ZeltaStr();
}

bool PlayerInitEngineGraphics(bool batchMode)
{
    if (!InitializeEngineGraphics(batchMode))
    {
        printf_console("PlayerInitEngineGraphics: InitializeEngineGraphics failed\n");
        return false;
    }
    const ZeltaStr unsupported = GpuUnsupportedReason();
    if (!unsupported.empty())
    {
        printf_console("PlayerInitEngineGraphics: GPU not supported; %s\n", unsupported.c_str());
        return false;
    }
    ZeltaStr error = PlayerLoadGlobalManagers("globalgamemanagers", "globalgamemanagers.assets", ~0u);
    if (error.empty())
        error = CheckRequiredManagers();
    if (!error.empty())
    {
        printf_console("PlayerInitEngineGraphics: %s\n", error.c_str());
        return false;
    }
    // The delayed calls read the game clock of the loaded time manager.
    GetDelayedCallManager().SetClock(&GetTimeManager());
    GlobalCallbacks::Get().initializedPlayerGraphics.Invoke();
    return true;
}
