/*
 * Shows the start-up splash and then has the first scene loaded. The first call of
 * StepStartupSplash picks one of three ways: the context's own hooks, the built-in engine
 * animation, or a still image drawn by SplashScreen::Render and followed by a timed wait. Later
 * calls carry that on until it is over, then call loadFirstScene. The progress lives in variables
 * shared by these functions, so the context has to be set before the first step.
 */
#include "Runtime/Misc/SplashScreen.h"

#include <chrono>
#include <cstdio>
#include <thread>
#include <utility>
#include <vector>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/SplashScreenImage.h"

namespace
{
// Holds both shader stages, separated by the VERTEX and FRAGMENT macros. Render looks the texture
// up by the name _MainTex, so the two must agree.
const char* const kSplashProgramSource = R"(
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
varying vec2 vUV;
void main() { gl_FragColor = texture2D(_MainTex, vUV); }
#endif
)";

StartupSplashContext gSplashContext;
double gSplashDeadline = 0.0;
bool gEngineSplash = false;  // the context's own engine splash hooks draw it
bool gBuiltinSplash = false; // the player's engine splash draws it
EngineSplash gEngineSplashAnimation;
double gLastEngineSplashFrame = 0.0;

// The host loop spins on the splash. Unpaced, the engine splash hands the renderer thousands of frames
// a second; a renderer that queues them falls seconds behind, and the first scene waits for all of it.
constexpr double kEngineSplashFrameSeconds = 1.0 / 60.0;

double PaceEngineSplashFrame(const StartupSplashContext& c, double now)
{
    const double wait = gLastEngineSplashFrame + kEngineSplashFrameSeconds - now;
    if (wait > 0.0 && wait <= kEngineSplashFrameSeconds)
    {
        std::this_thread::sleep_for(std::chrono::duration<double>(wait));
        now = c.now ? c.now() : now;
    }
    gLastEngineSplashFrame = now;
    return now;
}
} // namespace

int gShowingSplashScreen = 0;

// A 400 x 200 image fitted to an 800 x 600 screen becomes 800 x 400 and gives (0, 500, 800, -400):
// it spans from 500 down to 100. Filling makes it 1200 x 600 instead, with x at -200.
RectInt SplashScreen::ComputeRect(int scaleMode, int tw, int th, int sw, int sh)
{
    // Gives an empty rectangle at the centre and keeps the division below from a zero height.
    if (tw <= 0 || th <= 0)
        return RectInt(sw / 2, sh - sh / 2, 0, 0);
    const float a = float(tw) / float(th);
    float w = float(tw), h = float(th);
    switch (scaleMode)
    {
    case kSplashScaleFit:
    case kSplashScaleFill:
    {
        const bool wide = float(sw) / float(sh) <= a;
        // Fit takes the screen's width when the image is the wider shape, and fill does so when it
        // is not, so one comparison serves both modes.
        if (wide == (scaleMode == kSplashScaleFit))
        {
            w = float(sw);
            h = float(sw) / a;
        }
        else
        {
            w = float(sh) * a;
            h = float(sh);
        }
        break;
    }
    case kSplashScaleNative:
    case kSplashScaleNativeWithMargins:
    {
        // The margins are how far the image may overhang the screen before it is shrunk, rounded
        // down to a multiple of 4. An image 1000 wide may overhang by 200, so on a screen 900 wide
        // it keeps its size and starts at x = -50.
        const int marginX = scaleMode == kSplashScaleNative ? 0 : (tw / 5) / 4 * 4;
        const int marginY = scaleMode == kSplashScaleNative ? 0 : (th / 3) / 4 * 4;
        if (float(sw + marginX) < w)
        {
            w = float(sw + marginX);
            h = w / a;
        }
        // Tests the height as the width step left it; each step rescales the other side, so the
        // proportions hold.
        if (float(sh + marginY) < h)
        {
            h = float(sh + marginY);
            w = h * a;
        }
        break;
    }
    default:
        break;
    }
    const int iw = int(w), ih = int(h);
    // Floor, not truncation: an image larger than the screen has a negative offset.
    auto floorHalf = [](int v) { return v >= 0 ? v / 2 : -((-v + 1) / 2); };
    // An overhang of 5 pixels, a difference of -5, gives -3 here where plain division would give
    // -2.
    const int x = floorHalf(sw - iw);
    const int top = sh - floorHalf(sh - ih);
    return RectInt(x, top, iw, -ih);
}

bool SplashScreen::Render(GfxDevice& device, const uint8_t* bytes, size_t size, int scaleMode, int frames)
{
    SplashImage image;
    // Decoding comes first, so a bad image fails before anything is created on the device.
    if (!DecodeSplashImage(bytes, size, image))
        return false;
    const TextureID texture = device.CreateTextureID();
    if (!device.UploadTexture2D(texture, kTexDim2D, image.rgba.data(), image.rgba.size(), image.width,
                                image.height, kTexFormatRGBA32, 1, kTexColorSpaceSRGB))
        return false;
    device.SetTextureParams(texture, kTexDim2D, kTexFilterBilinear, kTexWrapClamp, 0, 0.0f, false);
    GpuProgramDesc desc;
    desc.source = kSplashProgramSource;
    GpuProgramParameters params;
    GpuProgram* program = device.CreateGpuProgram(desc, params);
    if (!program)
    {
        device.DeleteTexture(texture);
        return false;
    }
    RenderSurfaceBase* screen = device.GetBackBufferColorSurface();
    const int sw = screen ? screen->width : 0, sh = screen ? screen->height : 0;
    const RectInt r = ComputeRect(scaleMode, image.width, image.height, sw, sh);
    GfxDepthState depth;
    // The quad is the whole picture, so depth is neither tested nor written. Culling is off so
    // that its winding, which follows from the negative height, does not matter.
    depth.depthWrite = 0;
    depth.depthFunc = kFuncAlways;
    GfxRasterState raster;
    raster.cullMode = kCullOff;
    bool drawn = false;
    for (int f = 0; f < frames; ++f)
    {
        device.BeginFrame();
        // Leaves the loop but not the function, so the program and texture are still released
        // below. The result is then that of the last frame presented, or false if there was none.
        if (!device.IsValidState() && !device.HandleInvalidState())
            break;
        device.SetViewport(RectInt(0, 0, sw, sh));
        device.Clear(kGfxClearAll, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
        Matrix4x4f ortho;
        // One unit is one pixel with the origin at the bottom left, the space ComputeRect answers
        // in.
        ortho.SetOrtho(0.0f, float(sw), 0.0f, float(sh), -1.0f, 1.0f);
        device.SetProjectionMatrix(ortho);
        device.SetViewMatrix(Matrix4x4f::identity);
        device.SetBlendState(nullptr);
        device.SetDepthState(device.CreateDepthState(depth));
        device.SetRasterState(device.CreateRasterState(raster));
        device.SetStencilState(nullptr, 0);
        device.SetShaders(program, &params, nullptr);
        if (const GpuProgramTextureParam* t = params.FindTexture("_MainTex"))
        {
            GfxTextureParam tp;
            tp.textureID = texture;
            tp.samplerUnit = t->samplerUnit;
            device.SetTextures(kShaderFragment, 1, &tp);
        }
        // The top edge is at r.y; the negative height runs the image rows downward.
        const float x0 = float(r.x), x1 = float(r.x + r.width);
        const float y0 = float(r.y), y1 = float(r.y + r.height);
        device.ImmediateBegin(kPrimitiveQuads);
        // A texture coordinate applies to the vertex that follows it, so these pairs have to stay
        // together.
        device.ImmediateTexCoordAll(0, 0, 0);
        device.ImmediateVertex(x0, y0, 0);
        device.ImmediateTexCoordAll(1, 0, 0);
        device.ImmediateVertex(x1, y0, 0);
        device.ImmediateTexCoordAll(1, 1, 0);
        device.ImmediateVertex(x1, y1, 0);
        device.ImmediateTexCoordAll(0, 1, 0);
        device.ImmediateVertex(x0, y1, 0);
        device.ImmediateEnd();
        device.EndFrame();
        drawn = device.PresentFrame();
    }
    device.DestroyGpuProgram(program);
    device.DeleteTexture(texture);
    return drawn;
}

void SetStartupSplashContext(const StartupSplashContext& context)
{
    // Ended before the context is replaced, because the animation was begun on the old context's
    // device.
    gEngineSplashAnimation.End();
    gSplashContext = context;
    gShowingSplashScreen = 0;
    gEngineSplash = gBuiltinSplash = false;
}

// The context stays in place, so another step would start the splash again;
// ResetStartupSplashContext is what drops it.
void ShutdownStartupSplash()
{
    gEngineSplashAnimation.End();
    gShowingSplashScreen = 0;
    gEngineSplash = gBuiltinSplash = false;
}

void ResetStartupSplashContext()
{
    // Swapped out rather than assigned, so that its strings' memory goes too.
    StartupSplashContext empty;
    std::swap(gSplashContext, empty);
}

int StepStartupSplash()
{
    const StartupSplashContext& c = gSplashContext;
    // The still image's wait depends on this clock: without `now` the time stays 0 and does not
    // reach the deadline.
    const double now = c.now ? c.now() : 0.0;
    switch (gShowingSplashScreen)
    {
    case 0:
        gEngineSplash = c.showEngineSplash && c.beginEngineSplash && c.drawEngineSplashFrame;
        // Begin is tried only when the hooks are not in use and there is a device. If it fails,
        // the still image takes over.
        gBuiltinSplash = c.showEngineSplash && !gEngineSplash && c.device &&
                         gEngineSplashAnimation.Begin(*c.device, c.engineSplash, now);
        if (gEngineSplash)
            c.beginEngineSplash();
        else if (gBuiltinSplash)
        {
            // Starts the pacing, so the next frame waits out its interval from this one.
            gLastEngineSplashFrame = now;
            gEngineSplashAnimation.DrawFrame(now);
        }
        else
        {
            // Set before the file is read and drawn, so that time counts towards the 4.5 seconds:
            // a start at 2.0 ends at 6.5.
            gSplashDeadline = now + 4.5;
            std::vector<uint8_t> bytes;
            if (FILE* f = c.imagePath.empty() ? nullptr : std::fopen(c.imagePath.c_str(), "rb"))
            {
                uint8_t buffer[65536];
                size_t n;
                while ((n = std::fread(buffer, 1, sizeof(buffer), f)) > 0)
                    bytes.insert(bytes.end(), buffer, buffer + n);
                std::fclose(f);
            }
            // A missing or undecodable image draws nothing; the wait still applies.
            if (!bytes.empty() && c.device)
                SplashScreen::Render(*c.device, bytes.data(), bytes.size(), kSplashScaleFit, 3);
        }
        gShowingSplashScreen = 1;
        break;
    case 1:
        // Whichever way was picked answers true once it is over; only the built-in animation is
        // paced here.
        if (gEngineSplash    ? c.drawEngineSplashFrame()
            : gBuiltinSplash ? gEngineSplashAnimation.DrawFrame(PaceEngineSplashFrame(c, now))
                             : now >= gSplashDeadline)
        {
            // Set before the scene loads, so a step made from inside loadFirstScene finds the
            // splash finished and does not load again.
            gShowingSplashScreen = 2;
            if (c.loadFirstScene)
                c.loadFirstScene();
        }
        break;
    default:
        break;
    }
    return gShowingSplashScreen;
}
