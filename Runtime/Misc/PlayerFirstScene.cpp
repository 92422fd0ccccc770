// The first scene: build scene 0, read from "level0" with its shared assets "sharedassets0.assets".
#include <sys/stat.h>

#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/TypeRecords.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/GlobalCallbacks.h"
#include "Runtime/Misc/PlayerPause.h"
#include "Runtime/Misc/PlayerStartup.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Utilities/StringFormat.h"
#include "Runtime/VirtualFileSystem/FileSystemEntry.h"

namespace
{
// The scene loading mode of a scene loaded as the only one.
constexpr int kSceneLoadModeSingle = 2;

bool DataFileExists(const char* name)
{
    return FileSystemEntry(GetPersistentManager().RemapToAbsolutePath(name).c_str()).Exists();
}
} // namespace

bool PlayerLoadFirstScene(bool /*async*/)
{
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    callbacks.playerLoadFirstScenePreAwake.Invoke();
    GetTimeManager().ResetTime(true);

    const BuildSettings* build = GetBuildSettingsPtr();
    if (build == nullptr || build->GetNumScenesInBuildSettings() == 0)
    {
        ErrorString("The build settings list no scene: there is no first scene to load");
        return false;
    }
    PersistentManager& persistent = GetPersistentManager();
    callbacks.beforeSceneAwakeFromLoad.Invoke(kSceneLoadModeSingle);
    if (DataFileExists("sharedassets0.assets"))
        persistent.LoadFileCompletely("sharedassets0.assets");
    // Read as a scene, not as assets: its objects get identifiers of their own and are not persistent
    // (an object that lives in a file is never active), then all wake together.
    PersistentManager::LocalIDArray localIDs(kMemSerialization);
    PersistentManager::InstanceIDArray instanceIDs(kMemSerialization);
    const bool loaded =
        persistent.LoadFileCompletelyThreaded("level0", localIDs, instanceIDs, -1, true, nullptr);
    persistent.IntegrateAllThreadedObjects();
    if (!loaded)
        ErrorString(Format("The first scene '%s' could not be loaded from level0",
                           build->GetScenePathName(0).c_str()));
    callbacks.afterSceneAwakeFromLoad.Invoke(kSceneLoadModeSingle);
    GetTimeManager().DidFinishLoadingScene();
    return loaded;
}

void PlayerInitState()
{
    MessageData data;
    data.SetBool(&ZeltaTypes::NonClassBool, GetPlayerPause() == kPlayerPaused);
    SendMessageToEveryone(kOnApplicationPause, data);
    const ScreenManager* screen = GetScreenManagerPtr();
    SetPlayerFocus(screen == nullptr || screen->GetHasFocus());
}
