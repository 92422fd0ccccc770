// The player library's entry points: Game_Main runs the whole life of the game on the host's thread,
// Quit and GetScreenshotFilePath let the host's other threads act on it while it runs.
#include "Platform/SDL/SDLInit.h"
#include "Platform/TVHost/GPEventManager.h"
#include "Platform/TVHost/GPlayerPlatform.h"
#include "PlatformDependent/STVPlayer/STVInput.h"
#include "PlatformDependent/STVPlayer/STVPlayerHostLoop.h"
#include "PlatformDependent/STVPlayer/STVPlayerScreenshot.h"
#include "PlatformDependent/STVPlayer/STVPlayerStartupSteps.h"
#include "Runtime/Logging/CleanedLogFile.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/PersistentDataPath.h"
#include "Runtime/Misc/PlayerFrameSteps.h"
#include "Runtime/Misc/PlayerPrefs.h"
#include "Runtime/Misc/PlayerQuit.h"
#include "Runtime/Misc/PlayerStartup.h"
#include "Runtime/Misc/SplashScreen.h"
#include "Runtime/VirtualFileSystem/LocalFileSystem/LocalFileSystemHandler.h"

#define ZELTA_PLAYER_EXPORT extern "C" __attribute__((visibility("default")))

using GPlayerEventManager::IGPEventManager;

namespace
{
constexpr unsigned int kLastHostWithoutMouse = 1000;
constexpr unsigned int kUsedHostVersion = 1001;
constexpr uint32_t kSDLInitAudioVideo = 0x30;

constexpr int kExitFailed = 1;
constexpr int kExitPlatformFailed = -1;

// What start-up has brought up so far, so that a failure takes down exactly that.
struct StartedParts
{
    bool sdl = false;
    bool engine = false; // Mono, the engine, input: PlayerTearDown takes down whichever is up
    bool device = false;

    int Unwind(int exitCode) const
    {
        if (engine)
            PlayerTearDown();
        if (device)
            DestroyPlayerGfxDevice();
        if (sdl)
            SDL_Quit();
        return exitCode;
    }
};

int StartAndRun(const char* applicationPath, const char* appStoragePath)
{
    StartedParts started;
    const unsigned int version = Get_GPlayer_Platform_Version();
    if (version <= kLastHostWithoutMouse)
    {
        printf_console("[%s:%d] CAN'T USE MOUSE - VER : (%d) \n", __func__, __LINE__, int(version));
        return started.Unwind(kExitFailed);
    }
    printf_console("[%s:%d] GPlayer PFM Ver : (%d) \n", __func__, __LINE__, int(version));
    Set_USE_GP_Pfm_VER(kUsedHostVersion);
    if (IGPEventManager::GP_GetInstance() == nullptr)
    {
        printf_console("[%s:%d](ERROR) EVENT MANAGER NULL !! \n", __func__, __LINE__);
        return started.Unwind(kExitFailed);
    }

    if (SDL_Init(kSDLInitAudioVideo) != 0)
        return started.Unwind(kExitPlatformFailed);
    started.sdl = true;

    LocalFileSystemHandler::SetApplicationPath(applicationPath);
    SetAppStoragePath(appStoragePath);
    SetScreenshotStoragePath(appStoragePath);

    const ZeltaStr dataFolder = SelectDataFolder();
    if (dataFolder.empty())
    {
        printf_console("There is no data folder\n");
        return started.Unwind(kExitFailed);
    }

    if (!StartMono(dataFolder, applicationPath))
    {
        printf_console("Failed to load mono\n");
        return started.Unwind(kExitFailed);
    }
    started.engine = true;

    ConnectPlayerServices();
    if (!PlayerInitEngineNoGraphics(dataFolder.c_str(), applicationPath))
    {
        printf_console("Failed to initialize player\n");
        return started.Unwind(kExitFailed);
    }
    InstallPlayerFrameSteps();
    PlayerPrefs::Sync();

    if (!CreatePlayerGfxDevice())
    {
        printf_console("Failed to initialize gfx device\n");
        return started.Unwind(kExitPlatformFailed);
    }
    started.device = true;

    if (!PlayerInitEngineGraphics(false))
    {
        printf_console("Failed to initialize player\n");
        return started.Unwind(kExitFailed);
    }
    ApplyStartupScreenSize();
    StartSplash(dataFolder);
    InputInit();

    SetScreenshotsServed(true);
    RunHostLoop();
    SetScreenshotsServed(false);
    WaitForScreenshotRequestsToLeave();

    PlayerCleanup(true);
    // What the game stored in its preferences during play is not lost with the process.
    PlayerPrefs::Sync();
    // No native plug-ins are loaded by this player, so there are none to unload here.
    ClearScreenForShutdown();
    // A splash still showing (a quit during it) holds textures and buffers on the device.
    ShutdownStartupSplash();
    DestroyPlayerGfxDevice();
    SDL_Quit();
    return GetRemoteQuitExitCode();
}
} // namespace

ZELTA_PLAYER_EXPORT int Game_Main(const char* applicationPath, const char* appStoragePath)
{
    RuntimeInitialize();
    TrySetupCleanedLogFile();
    const int exitCode = StartAndRun(applicationPath != nullptr ? applicationPath : "",
                                     appStoragePath != nullptr ? appStoragePath : "");
    // Every return path, once start-up's own locals are gone: the leak report sees only what stayed.
    ResetStartupSplashContext();
    SetScreenshotStoragePath(nullptr);
    SetAppStoragePath("");
    RuntimeCleanup();
    return exitCode;
}

ZELTA_PLAYER_EXPORT void Quit()
{
    RequestPlayerQuitFromHost();
}

ZELTA_PLAYER_EXPORT void GetScreenshotFilePath(char* buffer, int size)
{
    RequestScreenshotFromHost(buffer, size);
}
