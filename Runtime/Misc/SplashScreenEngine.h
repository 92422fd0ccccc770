#pragma once
// The engine's own start-up splash: the background colour of the player settings (over the background
// image when one is given, behind an overlay of that colour), then the engine mark and the game's logos
// one after another in the centre, all faded in from black and out again. Drawn one frame per step of
// the host loop; the fade's end lets the first scene load.
#include <cstdint>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceResources.h"
#include "Runtime/Math/ColorRGBAf.h"
#include "Runtime/Math/Rect.h"

class GfxDevice;
class GpuProgram;
struct PlayerSettingsSplashScreen;

// A logo of the sequence: the texture the player resolved from the settings' sprite.
struct EngineSplashLogo
{
    TextureID texture;
    float aspect = 1.0f; // width / height
    float duration = 2.0f;
};

struct EngineSplashSettings
{
    ColorRGBAf backgroundColor = ColorRGBAf(34.0f / 255.0f, 44.0f / 255.0f, 54.0f / 255.0f, 1.0f);
    bool showLogo = true; // the engine mark first, for kMarkSeconds
    int animation = 1;    // 0 static, 1 dolly (a slow zoom), 2 zoom to logoZoom
    int logoStyle = 1;    // 0 a dark mark, 1 a light mark
    float logoZoom = 1.0f;
    float overlayOpacity = 1.0f; // of the background colour over the background image
    TextureID background;        // none: the colour alone
    Rectf backgroundUvs = Rectf(0, 0, 1, 1);
    std::vector<EngineSplashLogo> logos; // after the mark, each for its duration
};

// From the player settings' splash record. Logo and background textures are objects the settings only
// point at: the caller resolves them into `logos` and `background`; the durations are taken from the
// settings here (negative ones as 0), with no texture yet.
EngineSplashSettings GetEngineSplashSettings(const PlayerSettingsSplashScreen& settings);

class EngineSplash
{
public:
    static constexpr double kFadeSeconds = 0.5;
    static constexpr double kMarkSeconds = 2.0;

    // End must be called while the device lives; a splash left running holds its textures and program.
    // Makes the mark's texture and program; false (drawing nothing) when the device cannot.
    bool Begin(GfxDevice& device, const EngineSplashSettings& settings, double now);
    // Draws and presents one frame at `now`; true once the fade-out has completed (then it has ended).
    bool DrawFrame(double now);
    void End();
    bool IsActive() const { return m_Device != nullptr; }
    // The time between the fades: the mark's, then the logos'.
    double GetHoldSeconds() const;
    double GetDuration() const { return 2.0 * kFadeSeconds + GetHoldSeconds(); }

    // Brightness 0..1 at t seconds after the start of a splash holding `hold` seconds.
    static float FadeAt(double t, double hold);
    // The mark's size relative to its resting size at t of a splash lasting `total` seconds.
    static float LogoScaleAt(double t, double total, int animation, float zoom);

private:
    void DrawQuad(TextureID texture, float x0, float y0, float x1, float y1, const Rectf& uv,
                  const float tint[4]);

    GfxDevice* m_Device = nullptr;
    EngineSplashSettings m_Settings;
    double m_Start = 0.0;
    TextureID m_Mark;
    TextureID m_White;
    GpuProgram* m_Program = nullptr;
    GpuProgramParameters m_Params;
};
