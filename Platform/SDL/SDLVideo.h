#pragma once
// The video mode and its OpenGL ES context, on Mesa's EGL: a pbuffer on the surfaceless platform when
// headless, an X11 window otherwise (see ZeltaSDLControl.h for the choice). SDL_SetVideoMode leaves
// its EGL display, surface and context current on the calling thread, where eglGetCurrentDisplay,
// eglGetCurrentSurface and eglGetCurrentContext find them.
#include <stdint.h>

#ifdef __cplusplus
extern "C"
{
#endif

    // Attribute numbers of SDL_GLES_SetAttribute; each one must match the chosen EGL config exactly.
    typedef enum SDL_GLESattr
    {
        SDL_GLES_BUFFER_SIZE = 0,
        SDL_GLES_RED_SIZE = 1,
        SDL_GLES_GREEN_SIZE = 2,
        SDL_GLES_BLUE_SIZE = 3,
        SDL_GLES_ALPHA_SIZE = 4,
        SDL_GLES_LUMINANCE_SIZE = 5,
        SDL_GLES_DEPTH_SIZE = 6,
        SDL_GLES_STENCIL_SIZE = 7,
        SDL_GLES_MULTISAMPLEBUFFERS = 12,
        SDL_GLES_MULTISAMPLESAMPLES = 13,
        SDL_GLES_CLIENT_VERSION = 14,
        SDL_GLES_ATTRIBUTE_COUNT = 16
    } SDL_GLESattr;

    // SDL_SetVideoMode flags.
    enum
    {
        SDL_OPENGLES = 0x08,
        SDL_FULLSCREEN = 0x80000000u
    };

    typedef struct SDL_PixelFormat
    {
        uint8_t BitsPerPixel;
        uint8_t BytesPerPixel;
        uint32_t Rmask;
        uint32_t Gmask;
        uint32_t Bmask;
        uint32_t Amask;
    } SDL_PixelFormat;

    // The video surface. Its pixels stay in the GLES surface: pixels is always null.
    typedef struct SDL_Surface
    {
        uint32_t flags;
        SDL_PixelFormat* format;
        int w;
        int h;
        uint16_t pitch;
        void* pixels;
    } SDL_Surface;

    typedef struct SDL_VideoInfo
    {
        uint32_t flags;
        uint32_t video_mem;
        SDL_PixelFormat* vfmt;
        int current_w; // the real size of the video mode, 0 before one is set
        int current_h;
    } SDL_VideoInfo;

    // Records an attribute of the next video mode; 0 on success, -1 for an unknown attribute number.
    int SDL_GLES_SetAttribute(SDL_GLESattr attribute, int value);
    // The recorded value (-1 when never set); 0 on success, -1 for an unknown attribute number.
    int SDL_GLES_GetAttribute(SDL_GLESattr attribute, int* value);

    // Replaces any previous mode with a width x height surface of 16 or 32 bits per pixel with an ES
    // context of the requested client version (flag SDL_OPENGLES required), made current. Returns null,
    // with nothing current and no mode kept, when no EGL config matches or any step fails.
    SDL_Surface* SDL_SetVideoMode(int width, int height, int bitsPerPixel, uint32_t flags);
    const SDL_VideoInfo* SDL_GetVideoInfo(void);
    // Presents the frame (on a pbuffer there is nothing to show; the swap is still counted).
    void SDL_GLES_SwapBuffers(void);
    // Freeing the video surface ends the video mode: its context, surface and window are destroyed.
    void SDL_FreeSurface(SDL_Surface* surface);

#ifdef __cplusplus
} // extern "C"
#endif
