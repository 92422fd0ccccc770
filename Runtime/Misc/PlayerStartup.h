#pragma once
// The player's life from the engine's side: bringing the runtime and the engine up in their two phases
// (without and with graphics), loading the global managers and the first scene, and taking it all down
// again. The TV entry point (Game_Main) calls these in its fixed order; every failure is reported as a
// false result or an error text after the message the player logs.
#include "Runtime/Core/ZeltaStr.h"

// Memory manager, file system, static initialisers; runs once until RuntimeCleanup.
void RuntimeInitialize();
// Static clean-ups, the file system, the leak report and the log handlers; only after RuntimeInitialize.
void RuntimeCleanup();
bool IsRuntimeInitialized();

// The application path + "resources/Data", computed once per process. Empty when that folder does
// not exist (the player cannot run without it).
ZeltaStr SelectDataFolder();
void AddPathRemapsForBuiltinResources(const char* applicationPath);

bool InitializeEngineNoGraphics();
// Runs once; a second call returns true at once.
bool InitializeEngineGraphics(bool batchMode);
void CleanupEngine();

bool PlayerInitEngineNoGraphics(const char* dataFolder, const char* applicationPath);
bool PlayerInitEngineGraphics(bool batchMode);

// Loads the managers of the global managers file whose slot bit is set in `mask`, then the preload
// data and the rest of the assets file. Empty on success, else the error text.
ZeltaStr PlayerLoadGlobalManagers(const char* managersFile, const char* assetsFile, uint32_t mask);
// The slots the player cannot run a frame without. Empty when all hold their managers, else the
// error text naming the first empty or wrong slot.
ZeltaStr CheckRequiredManagers();

// Loads build scene 0 under "level0" and "sharedassets0.assets" (synchronously; the asynchronous form
// belongs to the loading thread, which this player does not run yet).
bool PlayerLoadFirstScene(bool async);
void PlayerInitState();

bool NotifyPlayerQuit(bool force);
bool PlayerCleanup(bool force);
// The engine, the managed runtime, the input and the persistent manager taken down, without telling
// anyone: PlayerCleanup's second half, and what a start-up that failed half-way unwinds. Each part is
// taken down only if it is up.
void PlayerTearDown();

// Whether "ZELTA_GIVE_CHANCE_TO_ATTACH_DEBUGGER" was set when the engine started.
bool GetGiveChanceToAttachDebugger();

// The platform's parts of the clean-up, which the engine cannot name: the entry point sets them.
struct PlayerPlatformCleanup
{
    void (*cleanupCursors)() = nullptr;
    void (*inputShutdown)() = nullptr;
};
void SetPlayerPlatformCleanup(const PlayerPlatformCleanup& cleanup);
