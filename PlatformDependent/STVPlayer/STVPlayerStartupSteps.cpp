/*
 * Supplies the platform's callbacks and start-up values to the engine. The callbacks are plain
 * functions handed over in option structs, through which the engine and the input code ask for
 * time, screen size, device creation and the first scene. The splash and the input hooks read the
 * same clock. The splash is given the graphics device only if one exists when it starts, so the
 * device has to be created before it.
 */
#include "PlatformDependent/STVPlayer/STVPlayerStartupSteps.h"

#include <chrono>
#include <dlfcn.h>
#include <sys/stat.h>

#include "PlatformDependent/STVPlayer/Cursors.h"
#include "PlatformDependent/STVPlayer/STVInput.h"
#include "PlatformDependent/STVPlayer/STVInputHooks.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSelection.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Input/InputFrameTime.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Math/ColorRGBAf.h"
#include "Runtime/Misc/PlayerPrefs.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/PlayerStartup.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Misc/SplashScreen.h"
#include "Runtime/Mono/MonoHost.h"
#include "Runtime/Utilities/PathNameUtility.h"

namespace
{
constexpr int kDefaultScreenWidth = 1280;
constexpr int kDefaultScreenHeight = 720;
constexpr uint32_t kClearAll = 7;
constexpr const char* kMonoRuntimeLibrary = "libmonoboehm-2.0.so.1";

using Clock = std::chrono::steady_clock;
// Taken during static initialisation, so times count from the loading of this code and not from
// the first query. The steady clock keeps them from jumping when the wall clock is set.
const Clock::time_point s_ProcessStart = Clock::now();

double SecondsSinceStartup()
{
    return std::chrono::duration<double>(Clock::now() - s_ProcessStart).count();
}

float FrameDeltaTime()
{
    return GetTimeManager().GetDeltaTime();
}

int ScreenWidth()
{
    // Without a screen manager the hook still answers, with the default width.
    const ScreenManager* screen = GetScreenManagerPtr();
    return screen != nullptr ? screen->GetWidth() : kDefaultScreenWidth;
}

int ScreenHeight()
{
    const ScreenManager* screen = GetScreenManagerPtr();
    return screen != nullptr ? screen->GetHeight() : kDefaultScreenHeight;
}

// Given to the GLES context options as a callback; without a screen manager the size is dropped.
void StoreResolution(int width, int height)
{
    if (ScreenManager* screen = GetScreenManagerPtr())
        screen->SetResolutionImmediate(width, height, true, 0);
}

GfxDevice* CreateRealDevice(GfxDeviceRenderer renderer, GfxDeviceLevelGL level, void*)
{
    GfxDeviceGLESOptions options;
    // The preferences are read when the device is created, with the same keys and defaults as
    // ApplyStartupScreenSize, so both start from the same size.
    options.context.defaultScreenWidth =
        PlayerPrefs::GetInt("Screenmanager Resolution Width", kDefaultScreenWidth);
    options.context.defaultScreenHeight =
        PlayerPrefs::GetInt("Screenmanager Resolution Height", kDefaultScreenHeight);
    options.context.storeResolution = &StoreResolution;
    return CreateGLESGfxDevice(renderer, level, options);
}

bool IsDirectory(const ZeltaStr& path)
{
    struct stat status;
    return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

void LoadFirstSceneAfterSplash()
{
    PlayerLoadFirstScene(false);
    PlayerInitState();
}
} // namespace

// RTLD_NOLOAD makes the dlopen only widen the binding of a library that is already loaded, and
// this has to happen before Mono is initialised and opens its helpers. The configuration folder is
// "Managed" only when "Managed/mono" is a directory; otherwise an empty string is passed.
bool StartMono(const ZeltaStr& dataFolder, const char* applicationPath)
{
    // The host loads this library with local binding, and Mono with it; Mono's own native helpers
    // (number formatting, files, sockets), which it opens later, need its symbols in the global scope.
    dlopen(kMonoRuntimeLibrary, RTLD_NOW | RTLD_NOLOAD | RTLD_GLOBAL);
    const ZeltaStr managed = AppendPathName(dataFolder, "Managed");
    // The game ships Mono's configuration in its "Managed" folder; a data folder without one runs on
    // the system's.
    const ZeltaStr config = IsDirectory(AppendPathName(managed, "mono")) ? managed : ZeltaStr();
    const char* argv[] = {applicationPath};
    return InitializeMonoFromMain({managed}, config.c_str(), 1, argv, false);
}

void ConnectPlayerServices()
{
    SetInputDeltaTimeFunction(&FrameDeltaTime);
    STVInputHooks hooks;
    hooks.timeSinceStartup = &SecondsSinceStartup;
    hooks.deltaTime = &FrameDeltaTime;
    hooks.screenWidth = &ScreenWidth;
    hooks.screenHeight = &ScreenHeight;
    SetSTVInputHooks(hooks);
    PlayerPlatformCleanup cleanup;
    cleanup.cleanupCursors = &CleanupCursors;
    cleanup.inputShutdown = &InputShutdown;
    SetPlayerPlatformCleanup(cleanup);
}

bool CreatePlayerGfxDevice()
{
    GfxDeviceEnvironment environment;
    // Device selection receives this as a callback, so the renderer and level arrive as arguments
    // rather than being chosen here.
    environment.createRealDevice = &CreateRealDevice;
    const GfxDeviceSelectionResult result = InitializeGfxDevice(ParseGfxDeviceArgs(), 0, environment);
    return result.device != nullptr;
}

void DestroyPlayerGfxDevice()
{
    if (IsGfxDevice())
        DestroyGfxDevice();
}

void ApplyStartupScreenSize()
{
    const int width = PlayerPrefs::GetInt("Screenmanager Resolution Width", kDefaultScreenWidth);
    const int height = PlayerPrefs::GetInt("Screenmanager Resolution Height", kDefaultScreenHeight);
    // Takes the manager by reference, so it must exist by now, unlike in the hooks above, which
    // check a pointer.
    GetScreenManager().SetResolutionImmediate(width, height, true, 0);
}

void StartSplash(const ZeltaStr& dataFolder)
{
    StartupSplashContext context;
    context.device = IsGfxDevice() ? &GetGfxDevice() : nullptr;
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    context.showEngineSplash = settings != nullptr && settings->GetShowZeltaSplashScreen();
    // Goes up two levels: a data folder "/a/b/Data" leads to "/a/app_splash.png".
    context.imagePath = std::string(dataFolder.c_str()) + "/../../app_splash.png";
    context.now = &SecondsSinceStartup;
    context.loadFirstScene = &LoadFirstSceneAfterSplash;
    // The context has to be in place before the first step below, which relies on its clock,
    // device and scene callback.
    SetStartupSplashContext(context);
    gShowingSplashScreen = 0;
    StepStartupSplash();
}

void ClearScreenForShutdown()
{
    if (!IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    for (int frame = 0; frame < 2; ++frame)
    {
        device.BeginFrame();
        // Recovery is tried only when the state is invalid, and its result decides whether this
        // frame is cleared and presented.
        const bool valid = device.IsValidState() || device.HandleInvalidState();
        if (valid)
            device.Clear(kClearAll, ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f), 1.0f, 0);
        // Closes the BeginFrame above even when the state could not be recovered; only then are
        // the present and the remaining frame skipped.
        device.EndFrame();
        if (!valid)
            return;
        device.PresentFrame();
    }
}
