#pragma once
// The engine's own start-up splash: the background colour of the player settings with the engine mark
// in its centre, faded in from black, held, and faded out again. Drawn one frame per step of the host
// loop; the fade's end lets the first scene load.
#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceResources.h"
#include "Runtime/Math/ColorRGBAf.h"

class GfxDevice;
class GpuProgram;
struct PlayerSettingsSplashScreen;

struct EngineSplashSettings
{
    ColorRGBAf backgroundColor = ColorRGBAf(34.0f / 255.0f, 44.0f / 255.0f, 54.0f / 255.0f, 1.0f);
    bool showLogo = true;
    int animation = 1; // 0 static, 1 dolly (a slow zoom), 2 zoom to logoZoom
    int logoStyle = 1; // 0 a dark mark, 1 a light mark
    float logoZoom = 1.0f;
    float holdSeconds = 2.0f; // between the fades: the logos' durations added up, 2 s without logos
};

// From the player settings' splash record (durations and zoom taken as they are, negative ones as 0).
EngineSplashSettings GetEngineSplashSettings(const PlayerSettingsSplashScreen& settings);

class EngineSplash
{
public:
    static constexpr double kFadeSeconds = 0.5;

    // End must be called while the device lives; a splash left running holds its texture and program.
    // Makes the mark's texture and program; false (drawing nothing) when the device cannot.
    bool Begin(GfxDevice& device, const EngineSplashSettings& settings, double now);
    // Draws and presents one frame at `now`; true once the fade-out has completed (then it has ended).
    bool DrawFrame(double now);
    void End();
    bool IsActive() const { return m_Device != nullptr; }
    double GetDuration() const { return 2.0 * kFadeSeconds + m_Settings.holdSeconds; }

    // Brightness 0..1 at t seconds after the start of a splash holding `hold` seconds.
    static float FadeAt(double t, double hold);
    // The mark's size relative to its resting size at t of a splash lasting `total` seconds.
    static float LogoScaleAt(double t, double total, int animation, float zoom);

private:
    GfxDevice* m_Device = nullptr;
    EngineSplashSettings m_Settings;
    double m_Start = 0.0;
    TextureID m_Texture;
    GpuProgram* m_Program = nullptr;
    GpuProgramParameters m_Params;
};
