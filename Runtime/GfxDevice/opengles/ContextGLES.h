#pragma once
// The window and its OpenGL ES context, from the platform's SDL video layer. The layer is reached by
// name at run time (it is loaded into the process by the host, or linked by tests), so that the
// engine library itself links no SDL and tools that never draw do not need it.
#include <string>

struct ContextGLESSettings
{
    bool use32BitDisplayBuffer = true;
    bool disableDepthAndStencilBuffers = false;
    bool ignoreAlphaClear = false;
    int defaultScreenWidth = 1280;
    int defaultScreenHeight = 720;
    bool defaultIsNativeResolution = false;
    int antiAliasing = 0; // samples of the current quality level
    // Told the real video size after the mode is set (the screen manager's stored resolution).
    void (*storeResolution)(int width, int height) = nullptr;
};

class ContextGLES
{
public:
    // Sets the GLES attributes and the video mode; false (nothing current) when the mode fails or the
    // SDL layer is not in the process.
    static bool Create(const ContextGLESSettings& settings);
    static bool Acquire();
    static void Release();
    // Swaps; false when there is no valid context.
    static bool Present();
    static void Destroy();
    static bool IsValid();
    static bool HandleInvalidState() { return IsValid(); }
    static int GetWidth();
    static int GetHeight();
    static bool IgnoreAlphaClear();
    static void* GetContextHandle();
};
