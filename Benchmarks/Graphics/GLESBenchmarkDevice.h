#pragma once
// One headless OpenGL ES 3 device for the texture and shader benchmarks, installed as the global
// device and kept until the process ends (it must not be destroyed after the memory manager).
#include <memory>

#include "Benchmarks/Graphics/ObjectModelSetup.h"
#include "Platform/SDL/SDLInit.h"
#include "Platform/SDL/ZeltaSDLControl.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"

inline GfxDeviceGLES* GetBenchmarkGLESDevice()
{
    static GfxDeviceGLES* s_Device = []() -> GfxDeviceGLES*
    {
        EnsureObjectModelForBenchmarks();
        ZeltaSDL_SetVideoBackend(ZELTA_SDL_VIDEO_HEADLESS);
        SDL_Init(SDL_INIT_VIDEO);
        GfxDeviceGLESOptions options;
        options.context.defaultScreenWidth = 64;
        options.context.defaultScreenHeight = 64;
        return CreateGLESGfxDevice(kGfxRendererOpenGLES3x, kGfxLevelES3, options);
    }();
    if (s_Device)
        SetGfxDevice(s_Device);
    return s_Device;
}
