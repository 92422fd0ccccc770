#pragma once
// The start-up splash: the image next to the application folder drawn for a few frames while the
// first scene is not loaded yet, and the state machine the host loop steps.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Runtime/Math/Rect.h"
#include "Runtime/Misc/SplashScreenEngine.h"

class GfxDevice;

enum SplashScaleMode
{
    kSplashScaleNativeWithMargins = -1,
    kSplashScaleNative = 0,
    kSplashScaleFit = 1,
    kSplashScaleFill = 2,
};

namespace SplashScreen
{
// The target rectangle in screen pixels for an image of tw x th on a screen of sw x sh: x, the top
// edge (from the bottom of the screen) and a negative height, because image rows run downward.
RectInt ComputeRect(int scaleMode, int tw, int th, int sw, int sh);
// Decodes the bytes (PNG or JPEG) and draws them `frames` times, each a whole frame with present.
// False when the image cannot be decoded or the device cannot draw it.
bool Render(GfxDevice& device, const uint8_t* bytes, size_t size, int scaleMode, int frames);
} // namespace SplashScreen

// What the splash state machine needs from the player around it.
struct StartupSplashContext
{
    GfxDevice* device = nullptr;
    bool showEngineSplash = false; // the player settings' "m_ShowZeltaSplashScreen"
    std::string imagePath;         // the data folder + "/../../app_splash.png"
    double (*now)() = nullptr;     // seconds since start-up
    // The engine splash: drawn by these two when both are set, else by the player's own animation
    // with `engineSplash` (GetEngineSplashSettings of the player settings).
    void (*beginEngineSplash)() = nullptr;
    bool (*drawEngineSplashFrame)() = nullptr; // true once its fade has completed
    EngineSplashSettings engineSplash;
    void (*loadFirstScene)() = nullptr; // PlayerLoadFirstScene(false), then PlayerInitState()
};

// 0 not started, 1 showing, 2 finished.
extern int gShowingSplashScreen;
void SetStartupSplashContext(const StartupSplashContext& context);
// Back to no context, its memory released (shut-down).
void ResetStartupSplashContext();
// One step of the splash; returns the new state. The host loop calls it while it returns 1; each call in
// state 1 of the engine splash draws and presents one frame.
int StepStartupSplash();
// Ends a splash still showing (frees what the engine splash holds on the device); the state goes to 0.
void ShutdownStartupSplash();
