// The player's shut-down: the quit notification scripts may cancel, then the engine, the managed
// runtime, the input and the persistent manager in their fixed order.
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Misc/GlobalCallbacks.h"
#include "Runtime/Misc/PlayerPause.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/PlayerStartup.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Mono/MonoHost.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/VirtualFileSystem/AsyncReadManager.h"

namespace
{
// PlayerTearDown tests each pointer before calling it, so a host may leave either one null.
PlayerPlatformCleanup s_PlatformCleanup;
} // namespace

void SetPlayerPlatformCleanup(const PlayerPlatformCleanup& cleanup)
{
    s_PlatformCleanup = cleanup;
}

bool NotifyPlayerQuit(bool force)
{
    // Without player settings the quit counts as accepted, with no message sent and no cursor
    // change.
    if (GetPlayerSettingsPtr() == nullptr)
        return true;
    InputManager* input = GetInputManagerPtr();
    if (input != nullptr)
        input->QuitApplication();
    MessageData data;
    SendMessageToEveryone(kOnApplicationQuit, data);
    // A script may have cancelled the quit while it was told.
    input = GetInputManagerPtr();
    // The quit is refused only when it is not forced, an input manager exists, ShouldQuit() is
    // false and no quit is requested. Without an input manager it goes ahead.
    if (!force && input != nullptr && !input->ShouldQuit() && !input->IsQuitRequested())
        return false;
    // Reached only once the quit is going ahead, so a refused quit leaves the cursor as the game
    // set it.
    if (ScreenManager* screen = GetScreenManagerPtr())
    {
        screen->SetShowCursor(true);
        screen->SetCursorInsideWindow(false);
        screen->SetLockCursor(0);
        screen->SetAllowCursorLock(false);
    }
    return true;
}

bool PlayerCleanup(bool force)
{
    // Scripts are told while the player is already paused; a refusal has to undo this, or the
    // player would stay paused.
    SetPlayerPauseDirect(kPlayerPaused);
    if (!NotifyPlayerQuit(force))
    {
        SetPlayerPauseDirect(kPlayerRunning);
        return false;
    }
    // Runs after the last point where the quit can be refused and before CleanupEngine.
    GlobalCallbacks::Get().playerQuit.Invoke();
    PlayerTearDown();
    return true;
}

void PlayerTearDown()
{
    CleanupEngine();
    if (s_PlatformCleanup.cleanupCursors != nullptr)
        s_PlatformCleanup.cleanupCursors();

    // The managed runtime, job system and persistent manager are each tested first, so one that
    // does not exist is skipped.
    if (IsMonoInitialized())
        CleanupMono();
    if (JobQueueCreated())
        DestroyJobSystem();
    if (s_PlatformCleanup.inputShutdown != nullptr)
        s_PlatformCleanup.inputShutdown();
    if (GetPersistentManagerPtr() != nullptr)
        CleanupPersistentManager();
    CleanupAsyncReadManager();
}
