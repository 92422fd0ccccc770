// The video mode: one EGL display, config, surface and ES context, current on the thread that set the
// mode. A mode that cannot be made in full is undone in full, so that a null SDL_SetVideoMode never
// leaves a context current for the caller to mistake for its own.
#include "Platform/SDL/Video/VideoMode.h"

#include "Platform/SDL/Core/SDLError.h"
#include "Platform/SDL/Events/EventPump.h"
#include "Platform/SDL/SDLVideo.h"
#include "Platform/SDL/Video/EGLConfigChooser.h"
#include "Platform/SDL/Video/NativeVideo.h"
#include "Platform/SDL/Video/VideoSettings.h"
#include "Platform/SDL/ZeltaSDLControl.h"

#include <atomic>
#include <mutex>
#include <stdlib.h>
#include <string.h>

namespace
{
constexpr int kMaxDimension = 16384;

// What one mode owns, plus the structs shown to callers. SDL_SetVideoMode and SDL_GetVideoInfo
// return pointers into the single static instance, so the addresses stay the same from mode to
// mode while the contents change.
struct VideoState
{
    NativeVideo* native = nullptr;
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLSurface surface = EGL_NO_SURFACE;
    EGLContext context = EGL_NO_CONTEXT;
    bool open = false;
    SDL_PixelFormat format = {};
    SDL_Surface screen = {};
    SDL_VideoInfo info = {};
};

// Guards s_State and the version override variables. It is recursive, so a thread that already
// holds it can enter another of these functions.
std::recursive_mutex s_Mutex;
VideoState s_State;
std::atomic<uint64_t> s_SwapCount{0};
std::atomic<bool> s_VideoModeFails{false};
std::atomic<NativeVideo*> s_PumpTarget{nullptr};
// Mesa reads its ES version override once, when the process makes its first context.
int s_FirstContextExactGLES2 = -1;
// Makes sure that only a variable set here is removed again; a value that came with the process
// environment is left alone.
bool s_WeSetVersionOverride = false;

// Runs from SDL_PollEvent through the event pump hook, on whichever thread polls.
void PumpWindow()
{
    // Only tries the lock, so a poll never waits for a mode change to finish.
    std::unique_lock<std::recursive_mutex> lock(s_Mutex, std::try_to_lock);
    // A mode being set or closed on another thread: its input waits for the next poll.
    if (!lock.owns_lock())
        return;
    // Checked again under the lock: RunEventPump may have fetched this function just before
    // TearDown unhooked it, and the target is null by then.
    if (NativeVideo* native = s_PumpTarget.load())
        native->PumpEvents();
}

// Has to run before the process makes its first context. Once s_FirstContextExactGLES2 is 0 or 1
// the environment is left as it is, and a differing setting only gives a warning.
void ApplyVersionOverride()
{
    const bool exact = WantsExactGLES2();
    if (s_FirstContextExactGLES2 >= 0)
    {
        if ((s_FirstContextExactGLES2 != 0) != exact)
            SDLWarning("the exact ES 2.0 setting changed after the first context; Mesa keeps the first one");
        return;
    }
    // Until a first context exists the choice can still change: if a mode fails after the variable
    // was set and the exact setting is then turned off, the next attempt removes it.
    if (exact)
    {
        setenv("MESA_GLES_VERSION_OVERRIDE", "2.0", 1);
        s_WeSetVersionOverride = true;
    }
    else if (s_WeSetVersionOverride)
    {
        unsetenv("MESA_GLES_VERSION_OVERRIDE");
        s_WeSetVersionOverride = false;
    }
}

// Copes with a mode at any stage of construction, including none at all, because each handle is
// checked before it is destroyed. OpenMode can therefore return at any failure and leave the
// clean-up to its caller. The display is only forgotten here, not terminated.
void TearDown(VideoState& state)
{
    // Input is unhooked first, so that no later poll pumps a window that is about to go.
    s_PumpTarget.store(nullptr);
    SetEventPump(nullptr);
    if (state.display != EGL_NO_DISPLAY)
    {
        // Released before anything is destroyed: EGL puts off destroying a context or surface that
        // is still current, and DestroySurface requires one that is not.
        eglMakeCurrent(state.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (state.context != EGL_NO_CONTEXT)
            eglDestroyContext(state.display, state.context);
        if (state.surface != EGL_NO_SURFACE)
            state.native->DestroySurface(state.display, state.surface);
    }
    // Drops EGL's per-thread state, including the bound API, which OpenMode binds again.
    eglReleaseThread();
    state.native = nullptr;
    state.display = EGL_NO_DISPLAY;
    state.surface = EGL_NO_SURFACE;
    state.context = EGL_NO_CONTEXT;
    state.open = false;
    state.info.current_w = 0;
    state.info.current_h = 0;
    state.info.vfmt = nullptr;
}

// A mask of size bits starting at bit shift: size 6 and shift 5 give 63 << 5 = 0x7E0. A channel
// with no bits gets 0.
uint32_t Mask(int size, int shift)
{
    return size <= 0 ? 0 : ((1u << size) - 1u) << shift;
}

// Packs the channels from the lowest bit up as blue, green, red, alpha. A 5/6/5 config gives blue
// 0x1F, green 0x7E0 and red 0xF800. The masks follow the config that was chosen, while the pixel
// sizes follow the depth that was asked for.
void DescribeFormat(VideoState& state, EGLConfig config, int bitsPerPixel)
{
    EGLint red = 0, green = 0, blue = 0, alpha = 0;
    eglGetConfigAttrib(state.display, config, EGL_RED_SIZE, &red);
    eglGetConfigAttrib(state.display, config, EGL_GREEN_SIZE, &green);
    eglGetConfigAttrib(state.display, config, EGL_BLUE_SIZE, &blue);
    eglGetConfigAttrib(state.display, config, EGL_ALPHA_SIZE, &alpha);
    state.format.BitsPerPixel = static_cast<uint8_t>(bitsPerPixel);
    state.format.BytesPerPixel = static_cast<uint8_t>(bitsPerPixel / 8);
    state.format.Bmask = Mask(blue, 0);
    state.format.Gmask = Mask(green, blue);
    state.format.Rmask = Mask(red, blue + green);
    state.format.Amask = Mask(alpha, blue + green + red);
}

// Builds the mode step by step in state: display, config, surface, context, current. It expects a
// state that TearDown has cleared, and the caller holds s_Mutex. On false the state may be half
// filled and must go through TearDown.
bool OpenMode(VideoState& state, int width, int height, int bitsPerPixel)
{
    const EGLConfigRequest request = MakeConfigRequest(bitsPerPixel);
    // Checked before any EGL work, so a bad client version gets its own message instead of the one
    // about a missing config.
    if (RenderableBitForClientVersion(request.clientVersion) == 0)
    {
        SDLSetError("SDL_SetVideoMode: client version %d is not an OpenGL ES version", request.clientVersion);
        return false;
    }
    const ZeltaSDLVideoBackend backend = ResolveVideoBackend();
    state.native = backend == ZELTA_SDL_VIDEO_WINDOW ? &GetX11Video() : &GetHeadlessVideo();
    ApplyVersionOverride();
    state.display = state.native->GetDisplay();
    // Falls back only when the backend was picked automatically; a window asked for explicitly
    // fails instead. Replacing state.native also changes the surface bit used below, from window
    // to pbuffer.
    if (state.display == EGL_NO_DISPLAY && backend == ZELTA_SDL_VIDEO_WINDOW && VideoBackendIsAutomatic())
    {
        SDLWarning("no X display could be opened; the video mode is headless");
        state.native = &GetHeadlessVideo();
        state.display = state.native->GetDisplay();
    }
    // No message is set here because GetDisplay has already recorded the reason.
    if (state.display == EGL_NO_DISPLAY)
        return false;
    EGLConfig config = nullptr;
    if (!ChooseExactConfig(state.display, request, state.native->SurfaceBit(), &config))
    {
        SDLSetError("SDL_SetVideoMode: no EGL config is exactly %d bits, colour %d/%d/%d alpha %d, depth %d, "
                    "stencil %d, %d samples (-1: any)",
                    request.bufferSize, request.redSize, request.greenSize, request.blueSize,
                    request.alphaSize, request.depthSize, request.stencilSize, request.samples);
        return false;
    }
    state.surface = state.native->CreateSurface(state.display, config, width, height);
    if (state.surface == EGL_NO_SURFACE)
    {
        SDLSetError("SDL_SetVideoMode: cannot create a %dx%d surface (EGL error 0x%x)", width, height,
                    eglGetError());
        return false;
    }
    if (!eglBindAPI(EGL_OPENGL_ES_API))
    {
        SDLSetError("SDL_SetVideoMode: EGL cannot bind OpenGL ES");
        return false;
    }
    // No context is shared, so GL objects of an earlier mode are not available in the new one.
    const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION, request.clientVersion, EGL_NONE};
    state.context = eglCreateContext(state.display, config, EGL_NO_CONTEXT, contextAttributes);
    if (state.context == EGL_NO_CONTEXT)
    {
        SDLSetError("SDL_SetVideoMode: cannot create an ES %d context (EGL error 0x%x)",
                    request.clientVersion, eglGetError());
        return false;
    }
    if (!eglMakeCurrent(state.display, state.surface, state.surface, state.context))
    {
        SDLSetError("SDL_SetVideoMode: eglMakeCurrent failed (EGL error 0x%x)", eglGetError());
        return false;
    }
    // Recorded once, after the first context has been made current; from then on
    // ApplyVersionOverride no longer touches the environment.
    if (s_FirstContextExactGLES2 < 0)
        s_FirstContextExactGLES2 = WantsExactGLES2() ? 1 : 0;

    // Start from the requested size, so a query that fails leaves a usable value; otherwise the
    // surface's real size is reported, which may differ.
    EGLint realWidth = width, realHeight = height;
    eglQuerySurface(state.display, state.surface, EGL_WIDTH, &realWidth);
    eglQuerySurface(state.display, state.surface, EGL_HEIGHT, &realHeight);
    DescribeFormat(state, config, bitsPerPixel);
    state.screen.flags = SDL_OPENGLES;
    state.screen.format = &state.format;
    state.screen.w = realWidth;
    state.screen.h = realHeight;
    state.screen.pitch = 0;
    state.screen.pixels = nullptr;
    state.info.vfmt = &state.format;
    state.info.current_w = realWidth;
    state.info.current_h = realHeight;
    // Set only after every step has succeeded, so an open mode has a valid native, display,
    // surface and context. The pump is hooked up last for the same reason.
    state.open = true;
    s_PumpTarget.store(state.native);
    SetEventPump(&PumpWindow);
    return true;
}
} // namespace

// Harmless when no mode is open, and may be called repeatedly.
void CloseVideoMode()
{
    std::lock_guard<std::recursive_mutex> lock(s_Mutex);
    TearDown(s_State);
}

extern "C" int SDL_GLES_SetAttribute(SDL_GLESattr attribute, int value)
{
    if (!SetGLESAttribute(attribute, value))
    {
        SDLSetError("SDL_GLES_SetAttribute: unknown attribute %d", static_cast<int>(attribute));
        return -1;
    }
    return 0;
}

extern "C" int SDL_GLES_GetAttribute(SDL_GLESattr attribute, int* value)
{
    if (!GetGLESAttribute(attribute, value))
    {
        SDLSetError("SDL_GLES_GetAttribute: unknown attribute %d", static_cast<int>(attribute));
        return -1;
    }
    return 0;
}

// Affects later calls of SDL_SetVideoMode only; a mode that is already open stays. Zero lets modes
// open again.
extern "C" void ZeltaSDL_SetVideoModeFailure(int fail)
{
    s_VideoModeFails.store(fail != 0);
}

extern "C" SDL_Surface* SDL_SetVideoMode(int width, int height, int bitsPerPixel, uint32_t flags)
{
    std::lock_guard<std::recursive_mutex> lock(s_Mutex);
    // Comes before the arguments are checked, so a call that is refused for its size or depth
    // still ends the previous mode.
    TearDown(s_State);
    if (s_VideoModeFails.load())
    {
        SDLSetError("SDL_SetVideoMode: the display cannot be opened");
        return nullptr;
    }
    if ((flags & SDL_OPENGLES) == 0)
    {
        SDLSetError("SDL_SetVideoMode: only OpenGL ES modes (flag 0x%x) are supported", SDL_OPENGLES);
        return nullptr;
    }
    if (width <= 0 || height <= 0 || width > kMaxDimension || height > kMaxDimension)
    {
        SDLSetError("SDL_SetVideoMode: size %dx%d is out of range", width, height);
        return nullptr;
    }
    if (bitsPerPixel != 16 && bitsPerPixel != 32)
    {
        SDLSetError("SDL_SetVideoMode: %d bits per pixel; 16 or 32 are supported", bitsPerPixel);
        return nullptr;
    }
    if (!OpenMode(s_State, width, height, bitsPerPixel))
    {
        // Undoes whatever OpenMode had finished. The error text was recorded before this, at the
        // step that failed.
        TearDown(s_State);
        return nullptr;
    }
    return &s_State.screen;
}

// The pointer is never null and stays valid; TearDown zeroes the size and clears vfmt, so read the
// fields again after a mode change.
extern "C" const SDL_VideoInfo* SDL_GetVideoInfo(void)
{
    return &s_State.info;
}

extern "C" void SDL_GLES_SwapBuffers(void)
{
    std::lock_guard<std::recursive_mutex> lock(s_Mutex);
    // Without a mode this does nothing: no error is set and no swap is counted.
    if (!s_State.open)
        return;
    if (!eglSwapBuffers(s_State.display, s_State.surface))
    {
        SDLSetError("SDL_GLES_SwapBuffers: eglSwapBuffers failed (EGL error 0x%x)", eglGetError());
        return;
    }
    // Counts successful swaps only. The total runs on across mode changes, as TearDown does not
    // reset it.
    s_SwapCount.fetch_add(1);
}

extern "C" void SDL_FreeSurface(SDL_Surface* surface)
{
    std::lock_guard<std::recursive_mutex> lock(s_Mutex);
    // Any other surface is ignored. All modes share this one address, so a pointer kept from an
    // earlier mode ends the current one.
    if (surface != nullptr && surface == &s_State.screen)
        TearDown(s_State);
}

extern "C" uint64_t ZeltaSDL_GetSwapCount(void)
{
    return s_SwapCount.load();
}

extern "C" ZeltaSDLVideoBackend ZeltaSDL_GetActiveVideoBackend(void)
{
    std::lock_guard<std::recursive_mutex> lock(s_Mutex);
    // ZELTA_SDL_VIDEO_AUTO stands for no open mode. After a fallback the answer is headless,
    // because native is the backend really in use.
    return s_State.open ? s_State.native->Kind() : ZELTA_SDL_VIDEO_AUTO;
}

extern "C" unsigned long ZeltaSDL_GetX11Window(void)
{
    std::lock_guard<std::recursive_mutex> lock(s_Mutex);
    // A backend without a window inherits the default WindowId, so 0 means either no mode or no
    // window.
    return s_State.open ? s_State.native->WindowId() : 0;
}
