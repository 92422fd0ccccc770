#pragma once
// The window-system side of a video mode: where its EGL display comes from and what kind of surface
// it draws to. The EGL config, context and current state are common to every backend (VideoMode.cpp).
//
// Each backend initialises its EGL display once and keeps it for the life of the process: Mesa
// unloads its driver on eglTerminate without freeing all it allocated, and a TV's display does not
// come and go with the video mode either.
#include "Platform/SDL/ZeltaSDLControl.h"

#include <EGL/egl.h>

class NativeVideo
{
public:
    virtual ~NativeVideo() = default;

    virtual ZeltaSDLVideoBackend Kind() const = 0;
    // The initialised EGL display of this backend; EGL_NO_DISPLAY (with SDL_GetError) when the
    // platform or its connection is missing (the next call tries again).
    virtual EGLDisplay GetDisplay() = 0;
    // EGL_PBUFFER_BIT or EGL_WINDOW_BIT: what the config must support.
    virtual EGLint SurfaceBit() const = 0;
    virtual EGLSurface CreateSurface(EGLDisplay display, EGLConfig config, int width, int height) = 0;
    // Destroys a surface of CreateSurface and its window; it must not be current anywhere.
    virtual void DestroySurface(EGLDisplay display, EGLSurface surface) = 0;
    // Moves pending window input into the event queue.
    virtual void PumpEvents() {}
    virtual unsigned long WindowId() const { return 0; }
};

// The process-wide backends.
NativeVideo& GetHeadlessVideo();
NativeVideo& GetX11Video();

// eglInitialize with the failure reported; EGL_NO_DISPLAY when it fails.
EGLDisplay InitialiseDisplay(EGLDisplay display);
