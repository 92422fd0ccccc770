// Headless video: a pbuffer of the mode's size on Mesa's surfaceless EGL platform, which needs no
// display server and no GPU.
#include "Platform/SDL/Core/SDLError.h"
#include "Platform/SDL/Video/NativeVideo.h"

#include <EGL/eglext.h>

#include <string.h>

namespace
{
// Only the display is kept between modes; surfaces are handed to the caller, who passes them back
// to DestroySurface.
class HeadlessVideo final : public NativeVideo
{
public:
    ZeltaSDLVideoBackend Kind() const override { return ZELTA_SDL_VIDEO_HEADLESS; }

    EGLDisplay GetDisplay() override
    {
        if (m_Display != EGL_NO_DISPLAY)
            return m_Display;
        // Client extensions are queried with EGL_NO_DISPLAY, so this works before any display
        // exists. A null result means that EGL cannot list them, and is treated like a missing
        // platform.
        const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
        if (clientExtensions == nullptr ||
            strstr(clientExtensions, "EGL_MESA_platform_surfaceless") == nullptr)
        {
            SDLSetError("SDL_SetVideoMode: EGL has no surfaceless platform (EGL_MESA_platform_surfaceless)");
            return EGL_NO_DISPLAY;
        }
        EGLDisplay display =
            eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (display == EGL_NO_DISPLAY)
        {
            SDLSetError("SDL_SetVideoMode: no surfaceless EGL display (EGL error 0x%x)", eglGetError());
            return EGL_NO_DISPLAY;
        }
        // A failed initialisation stores EGL_NO_DISPLAY again, so the cache stays empty and the
        // next call starts over.
        m_Display = InitialiseDisplay(display);
        return m_Display;
    }

    EGLint SurfaceBit() const override { return EGL_PBUFFER_BIT; }

    EGLSurface CreateSurface(EGLDisplay display, EGLConfig config, int width, int height) override
    {
        // Attribute and value pairs, which EGL reads up to EGL_NONE.
        const EGLint attributes[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
        // A failure is returned as EGL_NO_SURFACE without an error text; OpenMode checks for it
        // and reports the EGL error.
        return eglCreatePbufferSurface(display, config, attributes);
    }

    void DestroySurface(EGLDisplay display, EGLSurface surface) override
    {
        eglDestroySurface(display, surface);
    }

private:
    EGLDisplay m_Display = EGL_NO_DISPLAY;
};
} // namespace

NativeVideo& GetHeadlessVideo()
{
    static HeadlessVideo s_Video;
    return s_Video;
}

// The version numbers are not used. On success the same display is returned, so a backend can
// store the result directly.
EGLDisplay InitialiseDisplay(EGLDisplay display)
{
    EGLint major = 0, minor = 0;
    if (!eglInitialize(display, &major, &minor))
    {
        SDLSetError("SDL_SetVideoMode: eglInitialize failed (EGL error 0x%x)", eglGetError());
        return EGL_NO_DISPLAY;
    }
    return display;
}
