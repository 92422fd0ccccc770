/*
 * Creates and controls the process's single GLES context through an SDL layer and EGL, both looked
 * up at run time instead of linked. Create asks for a surface, then records in gContext the EGL
 * handles the layer left current. Acquire and Release bind and unbind those handles, Present
 * swaps, and Destroy frees the surface and resets the state. Create comes first: until it has
 * succeeded, the other calls do nothing or report failure, zero or null.
 */
#include "Runtime/GfxDevice/opengles/ContextGLES.h"

#include <dlfcn.h>

#include "Runtime/Logging/LogAssert.h"

namespace
{
// The SDL layer's calls the context makes (the layer's own header types are kept out of the engine).
struct SDLSurfaceView
{
    unsigned flags;
    void* format;
    int w;
    int h;
};
// The pointer from SDL_GetVideoInfo is read through this struct, so field order and types must
// match the layer's own layout.
struct SDLVideoInfoView
{
    unsigned flags;
    unsigned videoMem;
    void* vfmt;
    int currentW;
    int currentH;
};
struct SDLCalls
{
    int (*setAttribute)(int, int) = nullptr;
    void* (*setVideoMode)(int, int, int, unsigned) = nullptr;
    const SDLVideoInfoView* (*getVideoInfo)() = nullptr;
    void (*swapBuffers)() = nullptr;
    void (*freeSurface)(void*) = nullptr;
    void* (*eglGetCurrentDisplay)() = nullptr;
    void* (*eglGetCurrentSurface)(int) = nullptr;
    void* (*eglGetCurrentContext)() = nullptr;
    unsigned (*eglMakeCurrent)(void*, void*, void*, void*) = nullptr;
    bool loaded = false;
};

// Tries the given library first, then the symbols already global in the process, so a null handle
// can still succeed. The cast checks no signature: the member types in SDLCalls must be right.
template <class T>
bool Resolve(void* library, T& out, const char* name)
{
    void* p = library ? dlsym(library, name) : nullptr;
    if (!p)
        p = dlsym(RTLD_DEFAULT, name);
    out = reinterpret_cast<T>(p);
    return out != nullptr;
}

// loaded is set only when all nine functions resolve. After a failure the next call repeats the
// whole lookup, so a layer loaded later is still found.
SDLCalls& GetSDL()
{
    static SDLCalls calls;
    if (calls.loaded)
        return calls;
    // Already in the process when the host or a test linked it; otherwise opened by name.
    void* sdl = dlopen("libZeltaSDL.so", RTLD_NOW | RTLD_NOLOAD);
    if (!sdl && !dlsym(RTLD_DEFAULT, "SDL_SetVideoMode"))
        sdl = dlopen("libZeltaSDL.so", RTLD_NOW | RTLD_GLOBAL);
    void* egl = dlopen("libEGL.so.1", RTLD_NOW | RTLD_LOCAL);
    bool ok = Resolve(sdl, calls.setAttribute, "SDL_GLES_SetAttribute");
    // The non-short-circuit &= keeps resolving the remaining functions after one is missing.
    ok &= Resolve(sdl, calls.setVideoMode, "SDL_SetVideoMode");
    ok &= Resolve(sdl, calls.getVideoInfo, "SDL_GetVideoInfo");
    ok &= Resolve(sdl, calls.swapBuffers, "SDL_GLES_SwapBuffers");
    ok &= Resolve(sdl, calls.freeSurface, "SDL_FreeSurface");
    ok &= Resolve(egl, calls.eglGetCurrentDisplay, "eglGetCurrentDisplay");
    ok &= Resolve(egl, calls.eglGetCurrentSurface, "eglGetCurrentSurface");
    ok &= Resolve(egl, calls.eglGetCurrentContext, "eglGetCurrentContext");
    ok &= Resolve(egl, calls.eglMakeCurrent, "eglMakeCurrent");
    calls.loaded = ok;
    return calls;
}

constexpr int kEGLDraw = 0x3059;
constexpr int kEGLRead = 0x305A;

struct ContextGlobals
{
    void* surface = nullptr;
    void* display = nullptr;
    void* drawSurface = nullptr;
    void* readSurface = nullptr;
    void* context = nullptr;
    bool ignoreAlphaClear = false;
    int width = 0;
    int height = 0;
};
ContextGlobals gContext;
} // namespace

bool ContextGLES::Create(const ContextGLESSettings& settings)
{
    SDLCalls& sdl = GetSDL();
    if (!sdl.loaded)
    {
        ErrorString("SDL video layer not found in the process");
        return false;
    }
    const bool deep = settings.use32BitDisplayBuffer;
    const bool depth = !settings.disableDepthAndStencilBuffers;
    gContext.ignoreAlphaClear = settings.ignoreAlphaClear;
    if (deep)
        printf_console("using 32 bit\n");
    if (depth)
        printf_console("using 24 bit depth\n");
    // Attributes must be set before setVideoMode, which creates the context from them. The values
    // for 1 to 4 add up to the one for 0: 8+8+8+8 is 32, and 5+6+5+0 is 16.
    sdl.setAttribute(0, deep ? 32 : 16);
    sdl.setAttribute(1, deep ? 8 : 5);
    sdl.setAttribute(2, deep ? 8 : 6);
    sdl.setAttribute(3, deep ? 8 : 5);
    sdl.setAttribute(4, deep ? 8 : 0);
    sdl.setAttribute(6, depth ? 24 : 0);
    sdl.setAttribute(7, depth ? 8 : 0);
    sdl.setAttribute(5, 0);
    sdl.setAttribute(14, 2);
    sdl.setAttribute(12, settings.antiAliasing != 0 ? 1 : 0);
    sdl.setAttribute(13, settings.antiAliasing);

    int width = settings.defaultScreenWidth;
    int height = settings.defaultScreenHeight;
    // One bad dimension replaces both, so 800 by 0 becomes 1280 by 720.
    if (width <= 0 || height <= 0 || settings.defaultIsNativeResolution)
    {
        width = 1280;
        height = 720;
    }
    gContext.surface = sdl.setVideoMode(width, height, deep ? 32 : 16, 8);
    if (!gContext.surface)
    {
        printf_console("SetVideoMode failed\n");
        return false;
    }
    const SDLVideoInfoView* info = sdl.getVideoInfo();
    // The size the layer reports wins over the requested one, separately for width and height.
    // Without a usable report the request stands.
    gContext.width = info && info->currentW > 0 ? info->currentW : width;
    gContext.height = info && info->currentH > 0 ? info->currentH : height;
    if (settings.storeResolution)
        settings.storeResolution(gContext.width, gContext.height);
    // EGL's current handles belong to the calling thread, so they must be read here, on the thread
    // that ran setVideoMode and after it.
    gContext.display = sdl.eglGetCurrentDisplay();
    gContext.drawSurface = sdl.eglGetCurrentSurface(kEGLDraw);
    gContext.readSurface = sdl.eglGetCurrentSurface(kEGLRead);
    gContext.context = sdl.eglGetCurrentContext();
    // If no context was current, this returns false while the surface stays recorded; Destroy can
    // still free it.
    return Acquire();
}

// Binds to the calling thread. EGL allows a context on one thread at a time, so another thread
// must call Release first.
bool ContextGLES::Acquire()
{
    if (!IsValid())
        return false;
    return GetSDL().eglMakeCurrent(gContext.display, gContext.drawSurface, gContext.readSurface,
                                   gContext.context) != 0;
}

void ContextGLES::Release()
{
    // Only the binding is dropped; gContext keeps its handles so that a later Acquire can restore
    // them.
    if (IsValid())
        GetSDL().eglMakeCurrent(gContext.display, nullptr, nullptr, nullptr);
}

bool ContextGLES::Present()
{
    if (!IsValid())
        return false;
    GetSDL().swapBuffers();
    // True means a valid context existed, as swapBuffers returns no result.
    return true;
}

void ContextGLES::Destroy()
{
    // Tests the surface alone, not IsValid, so that a surface left without a context is released
    // too.
    if (!gContext.surface)
        return;
    Acquire();
    GetSDL().freeSurface(gContext.surface);
    // Back to the defaults, so IsValid is false, the size reads 0 and a second Destroy returns
    // early.
    gContext = ContextGlobals();
}

bool ContextGLES::IsValid()
{
    return gContext.surface != nullptr && gContext.context != nullptr;
}

int ContextGLES::GetWidth()
{
    return gContext.width;
}
int ContextGLES::GetHeight()
{
    return gContext.height;
}
bool ContextGLES::IgnoreAlphaClear()
{
    return gContext.ignoreAlphaClear;
}
void* ContextGLES::GetContextHandle()
{
    return gContext.context;
}
