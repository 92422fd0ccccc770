/*
 * Runs the timed start-up sequence with one small textured-quad program and turns the player
 * settings into the values it needs. Begin creates the GPU objects and notes the start time; the
 * host then calls DrawFrame on the same clock until it returns true, by which time End has
 * released everything. Brightness, scale and the item on show are worked out afresh from the time
 * since Begin, so a late or skipped frame doesn't delay the sequence. m_Device is set just while
 * the splash owns its program and textures, and both DrawFrame and End test it.
 */
#include "Runtime/Misc/SplashScreenEngine.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Misc/PlayerSettingsSplashScreen.h"

namespace
{
// Both stages share one text, split by the VERTEX and FRAGMENT defines. DrawQuad looks up _Tint
// and _MainTex by name and skips one it can't find, so a rename here must be made there too. The
// colour leaves with straight alpha, which the blend state in DrawFrame expects.
const char* const kMarkProgramSource = R"(
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec4 _glesMultiTexCoord0;
uniform mat4 glstate_matrix_mvp;
varying vec2 vUV;
void main() { vUV = _glesMultiTexCoord0.xy; gl_Position = glstate_matrix_mvp * _glesVertex; }
#endif
#ifdef FRAGMENT
precision mediump float;
uniform sampler2D _MainTex;
uniform vec4 _Tint;
varying vec2 vUV;
void main() { gl_FragColor = texture2D(_MainTex, vUV) * _Tint; }
#endif
)";

constexpr int kMarkSize = 128;

// Projects the point onto the segment and clamps to its ends, which gives the strokes round ends.
// The two ends must differ, as the squared length is the divisor.
float SegmentDistance(float px, float py, float ax, float ay, float bx, float by)
{
    const float dx = bx - ax, dy = by - ay;
    const float t = std::clamp(((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
    const float ex = px - (ax + t * dx), ey = py - (ay + t * dy);
    return std::sqrt(ex * ex + ey * ey);
}

// The mark: the outline of a cube seen corner-on (a hexagon and the three edges meeting in its middle),
// as alpha with a soft edge.
std::vector<uint8_t> MakeMark()
{
    // The corners lie at 30, 90, 150 degrees and so on, 0.44 from the middle of a square one unit
    // wide. The stroke adds at most 0.04, so the mark ends at 0.48 and isn't cut at the texture's
    // border at 0.5.
    float vx[6], vy[6];
    for (int i = 0; i < 6; ++i)
    {
        const float a = float(M_PI) / 6.0f + float(i) * float(M_PI) / 3.0f;
        vx[i] = 0.44f * std::cos(a);
        vy[i] = 0.44f * std::sin(a);
    }
    // Red, green and blue stay 255 and just alpha is written below, so the tint alone sets the
    // mark's colour.
    std::vector<uint8_t> rgba(size_t(kMarkSize) * kMarkSize * 4, 255);
    for (int y = 0; y < kMarkSize; ++y)
        for (int x = 0; x < kMarkSize; ++x)
        {
            const float px = (x + 0.5f) / kMarkSize - 0.5f, py = (y + 0.5f) / kMarkSize - 0.5f;
            float d = 1.0f;
            for (int i = 0; i < 6; ++i)
                d = std::min(d, SegmentDistance(px, py, vx[i], vy[i], vx[(i + 1) % 6], vy[(i + 1) % 6]));
            for (int i = 1; i < 6; i += 2) // the edges to the corners at 90, 210 and 330 degrees
                d = std::min(d, SegmentDistance(px, py, 0.0f, 0.0f, vx[i], vy[i]));
            // The edge is a ramp 0.01 wide, about 1.3 texels: d = 0.03 gives alpha 1, 0.035 gives
            // 0.5 and 0.04 gives 0.
            const float alpha = std::clamp((0.035f - d) / 0.01f + 0.5f, 0.0f, 1.0f);
            rgba[(size_t(y) * kMarkSize + x) * 4 + 3] = uint8_t(alpha * 255.0f + 0.5f);
        }
    return rgba;
}
} // namespace

EngineSplashSettings GetEngineSplashSettings(const PlayerSettingsSplashScreen& s)
{
    EngineSplashSettings e;
    e.backgroundColor = s.m_SplashScreenBackgroundColor;
    e.showLogo = s.m_ShowZeltaSplashLogo;
    e.animation = s.m_SplashScreenAnimation;
    e.logoStyle = s.m_SplashScreenLogoStyle;
    e.logoZoom = std::max(s.m_SplashScreenLogoAnimationZoom, 0.0f);
    e.overlayOpacity = std::clamp(s.m_SplashScreenOverlayOpacity, 0.0f, 1.0f);
    e.backgroundUvs = s.m_SplashScreenBackgroundLandscapeUvs;
    for (const SplashScreenLogo& logo : s.m_SplashScreenLogos)
    {
        EngineSplashLogo l;
        l.duration = std::max(logo.m_Duration, 0.0f);
        e.logos.push_back(l);
    }
    return e;
}

double EngineSplash::GetHoldSeconds() const
{
    double hold = m_Settings.showLogo ? kMarkSeconds : 0.0;
    for (const EngineSplashLogo& logo : m_Settings.logos)
        hold += std::max(logo.duration, 0.0f);
    return hold;
}

// With hold = 2, t = 0.25 gives 0.5, t from 0.5 to 2.5 gives 1, t = 2.75 gives 0.5 again, and from
// t = 3 on it is 0.
float EngineSplash::FadeAt(double t, double hold)
{
    if (t <= 0.0)
        return 0.0f;
    if (t < kFadeSeconds)
        return float(t / kFadeSeconds);
    if (t <= kFadeSeconds + hold)
        return 1.0f;
    const double out = t - kFadeSeconds - hold;
    return out >= kFadeSeconds ? 0.0f : float(1.0 - out / kFadeSeconds);
}

// Progress runs over the whole splash, fades included, and counts as complete when total is 0.
// Halfway through with zoom = 2, animation 1 gives 1.1 and animation 2 gives 1.5; zoom = 1 leaves
// animation 2 at rest.
float EngineSplash::LogoScaleAt(double t, double total, int animation, float zoom)
{
    const float progress = total > 0.0 ? float(std::clamp(t / total, 0.0, 1.0)) : 1.0f;
    switch (animation)
    {
    case 1:
        return 1.0f + 0.1f * zoom * progress;
    case 2:
        return 1.0f + (zoom - 1.0f) * progress;
    default:
        return 1.0f;
    }
}

bool EngineSplash::Begin(GfxDevice& device, const EngineSplashSettings& settings, double now)
{
    // Releases what a running splash holds before its handles are overwritten below.
    End();
    m_Settings = settings;
    m_Start = now;
    m_Mark = device.CreateTextureID();
    m_White = device.CreateTextureID();
    const std::vector<uint8_t> mark = MakeMark();
    const uint8_t white[4] = {255, 255, 255, 255};
    if (!device.UploadTexture2D(m_Mark, kTexDim2D, mark.data(), mark.size(), kMarkSize, kMarkSize,
                                kTexFormatRGBA32, 1, kTexColorSpaceLinear) ||
        !device.UploadTexture2D(m_White, kTexDim2D, white, sizeof(white), 1, 1, kTexFormatRGBA32, 1,
                                kTexColorSpaceLinear))
    {
        // m_Device is still null here, so End just resets the fields; the textures have to be
        // deleted first, while their ids are at hand.
        device.DeleteTexture(m_Mark);
        device.DeleteTexture(m_White);
        End();
        return false;
    }
    device.SetTextureParams(m_Mark, kTexDim2D, kTexFilterBilinear, kTexWrapClamp, 0, 0.0f, false);
    GpuProgramDesc desc;
    desc.source = kMarkProgramSource;
    m_Params = GpuProgramParameters();
    m_Program = device.CreateGpuProgram(desc, m_Params);
    if (!m_Program)
    {
        device.DeleteTexture(m_Mark);
        device.DeleteTexture(m_White);
        End();
        return false;
    }
    m_Device = &device;
    return true;
}

void EngineSplash::End()
{
    // Without a device there is nothing to release, so End may be called twice or before Begin.
    if (m_Device)
    {
        m_Device->DestroyGpuProgram(m_Program);
        m_Device->DeleteTexture(m_Mark);
        m_Device->DeleteTexture(m_White);
    }
    m_Program = nullptr;
    m_Device = nullptr;
    // The player's splash is a global that outlasts the leak report: what Begin copied in (the logos)
    // and the program's parameter lists go now, also after a Begin that failed half-way.
    m_Settings = EngineSplashSettings();
    m_Params = GpuProgramParameters();
}

void EngineSplash::DrawQuad(TextureID texture, float x0, float y0, float x1, float y1, const Rectf& uv,
                            const float tint[4])
{
    GfxDevice& device = *m_Device;
    // The tint goes in at the offset the program reported; whatever else the buffer holds stays
    // zero.
    std::vector<uint8_t> values(m_Params.m_ValuesSize, 0);
    if (const GpuProgramValueParam* p = m_Params.FindValue("_Tint"))
        std::memcpy(values.data() + p->bufferOffset, tint, 4 * sizeof(float));
    device.SetShaders(m_Program, &m_Params, values.data());
    if (const GpuProgramTextureParam* tex = m_Params.FindTexture("_MainTex"))
    {
        GfxTextureParam tp;
        tp.textureID = texture;
        tp.samplerUnit = tex->samplerUnit;
        device.SetTextures(kShaderFragment, 1, &tp);
    }
    const float u0 = uv.x, v0 = uv.y, u1 = uv.x + uv.width, v1 = uv.y + uv.height;
    device.ImmediateBegin(kPrimitiveQuads);
    device.ImmediateTexCoordAll(u0, v0, 0);
    device.ImmediateVertex(x0, y0, 0);
    device.ImmediateTexCoordAll(u1, v0, 0);
    device.ImmediateVertex(x1, y0, 0);
    device.ImmediateTexCoordAll(u1, v1, 0);
    device.ImmediateVertex(x1, y1, 0);
    device.ImmediateTexCoordAll(u0, v1, 0);
    device.ImmediateVertex(x0, y1, 0);
    device.ImmediateEnd();
}

bool EngineSplash::DrawFrame(double now)
{
    if (!m_Device)
        return true;
    GfxDevice& device = *m_Device;
    const double t = now - m_Start;
    // Checked before BeginFrame, so the call that ends the splash draws nothing.
    if (t >= GetDuration())
    {
        End();
        return true;
    }
    const float fade = FadeAt(t, GetHoldSeconds());
    device.BeginFrame();
    // A device that can't recover yet loses this frame without a present. Returning false keeps
    // the host calling, while the splash's time runs on.
    if (!device.IsValidState() && !device.HandleInvalidState())
    {
        device.EndFrame();
        return false;
    }
    RenderSurfaceBase* screen = device.GetBackBufferColorSurface();
    const int sw = screen ? screen->width : 0, sh = screen ? screen->height : 0;
    device.SetRenderTargets(GfxRenderTargetSetup());
    device.SetViewport(RectInt(0, 0, sw, sh));
    const ColorRGBAf& bg = m_Settings.backgroundColor;
    // The colour is scaled but alpha stays 1, so the background fades through black. This clear
    // also happens when the screen size is 0 and the quads are skipped.
    device.Clear(kGfxClearAll, ColorRGBAf(bg.r * fade, bg.g * fade, bg.b * fade, 1.0f), 1.0f, 0);
    if (sw > 0 && sh > 0)
    {
        Matrix4x4f ortho;
        // One unit is one pixel, so the quads below are placed in screen pixels.
        ortho.SetOrtho(0.0f, float(sw), 0.0f, float(sh), -1.0f, 1.0f);
        device.SetProjectionMatrix(ortho);
        device.SetViewMatrix(Matrix4x4f::identity);
        GfxBlendState blend;
        blend.renderTarget[0].srcBlend = kBlendSrcAlpha;
        blend.renderTarget[0].dstBlend = kBlendOneMinusSrcAlpha;
        device.SetBlendState(device.CreateBlendState(blend));
        GfxDepthState depth;
        depth.depthWrite = 0;
        depth.depthFunc = kFuncAlways;
        device.SetDepthState(device.CreateDepthState(depth));
        GfxRasterState raster;
        raster.cullMode = kCullOff;
        device.SetRasterState(device.CreateRasterState(raster));
        device.SetStencilState(nullptr, 0);
        const Rectf whole(0, 0, 1, 1);
        if (m_Settings.background.IsValid())
        {
            // The image dimmed by the fade, then the background colour over it at the overlay's opacity.
            const float image[4] = {fade, fade, fade, 1.0f};
            DrawQuad(m_Settings.background, 0, 0, float(sw), float(sh), m_Settings.backgroundUvs, image);
            const float overlay[4] = {bg.r * fade, bg.g * fade, bg.b * fade, m_Settings.overlayOpacity};
            DrawQuad(m_White, 0, 0, float(sw), float(sh), whole, overlay);
        }
        // Which item of the sequence shows now: the mark, then each logo for its duration.
        double slot = t - kFadeSeconds;
        TextureID item;
        float aspect = 1.0f;
        bool mark = false;
        if (m_Settings.showLogo && slot < kMarkSeconds)
            mark = true;
        else
        {
            if (m_Settings.showLogo)
                slot -= kMarkSeconds;
            for (const EngineSplashLogo& logo : m_Settings.logos)
            {
                item = logo.texture;
                aspect = logo.aspect > 0.0f ? logo.aspect : 1.0f;
                if (slot < logo.duration)
                    break;
                slot -= logo.duration;
            }
            // Before the first slot and past the last (the fades) the nearest item stays.
            if (!item.IsValid() && m_Settings.showLogo)
                mark = true;
        }
        // At scale 1 the item fits a square of 0.4 times the shorter screen side, 432 pixels on a
        // 1920 by 1080 screen.
        const float side = float(std::min(sw, sh)) * 0.4f *
                           LogoScaleAt(t, GetDuration(), m_Settings.animation, m_Settings.logoZoom);
        if (mark)
        {
            const float light = m_Settings.logoStyle == 0 ? 0.13f : 1.0f;
            const float tint[4] = {light, light, light, fade};
            DrawQuad(m_Mark, sw * 0.5f - side * 0.5f, sh * 0.5f - side * 0.5f, sw * 0.5f + side * 0.5f,
                     sh * 0.5f + side * 0.5f, whole, tint);
        }
        else if (item.IsValid())
        {
            // The longer side gets the full length: aspect 2 gives side by side / 2, and aspect
            // 0.5 gives side / 2 by side.
            const float w = aspect >= 1.0f ? side : side * aspect, h = aspect >= 1.0f ? side / aspect : side;
            // White keeps the logo's own colours; alpha alone carries the fade.
            const float tint[4] = {1.0f, 1.0f, 1.0f, fade};
            DrawQuad(item, sw * 0.5f - w * 0.5f, sh * 0.5f - h * 0.5f, sw * 0.5f + w * 0.5f,
                     sh * 0.5f + h * 0.5f, whole, tint);
        }
        device.SetBlendState(nullptr);
    }
    device.EndFrame();
    device.PresentFrame();
    return false;
}
