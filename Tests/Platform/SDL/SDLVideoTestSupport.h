#pragma once
// Helpers shared by the video tests: setting the GLES attributes as the player does and reading back
// what EGL made current.
#include "Platform/SDL/SDLVideo.h"

#include <EGL/egl.h>

struct ModeAttributes
{
    int bitsPerPixel;
    int depth;
    int stencil;
    int samples;
};

// The player's attribute sequence: buffer size, 8/8/8/8 or 5/6/5/0 colour, 5 cleared, depth, stencil,
// multisampling and samples, client version 2.
inline void SetPlayerAttributes(const ModeAttributes& mode)
{
    const bool deep = mode.bitsPerPixel == 32;
    SDL_GLES_SetAttribute(SDL_GLES_BUFFER_SIZE, mode.bitsPerPixel);
    SDL_GLES_SetAttribute(SDL_GLES_RED_SIZE, deep ? 8 : 5);
    SDL_GLES_SetAttribute(SDL_GLES_GREEN_SIZE, deep ? 8 : 6);
    SDL_GLES_SetAttribute(SDL_GLES_BLUE_SIZE, deep ? 8 : 5);
    SDL_GLES_SetAttribute(SDL_GLES_ALPHA_SIZE, deep ? 8 : 0);
    SDL_GLES_SetAttribute(SDL_GLES_LUMINANCE_SIZE, 0);
    SDL_GLES_SetAttribute(SDL_GLES_DEPTH_SIZE, mode.depth);
    SDL_GLES_SetAttribute(SDL_GLES_STENCIL_SIZE, mode.stencil);
    SDL_GLES_SetAttribute(SDL_GLES_MULTISAMPLEBUFFERS, mode.samples > 0 ? 1 : 0);
    SDL_GLES_SetAttribute(SDL_GLES_MULTISAMPLESAMPLES, mode.samples);
    SDL_GLES_SetAttribute(SDL_GLES_CLIENT_VERSION, 2);
}

// The attribute of the config behind the current context, or -1 when nothing is current.
inline EGLint CurrentConfigAttribute(EGLint name)
{
    EGLDisplay display = eglGetCurrentDisplay();
    EGLContext context = eglGetCurrentContext();
    if (display == EGL_NO_DISPLAY || context == EGL_NO_CONTEXT)
        return -1;
    EGLint id = 0;
    eglQueryContext(display, context, EGL_CONFIG_ID, &id);
    const EGLint pattern[] = {EGL_CONFIG_ID, id, EGL_NONE};
    EGLConfig config;
    EGLint count = 0;
    if (!eglChooseConfig(display, pattern, &config, 1, &count) || count != 1)
        return -1;
    EGLint value = -1;
    eglGetConfigAttrib(display, config, name, &value);
    return value;
}
