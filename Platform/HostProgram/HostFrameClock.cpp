/*
 * Forwards the host's frame counting, backend choice and failure requests to the SDL layer,
 * checking that each function exists before calling it.
 */
#include "Platform/HostProgram/HostFrameClock.h"

#include "Platform/SDL/ZeltaSDLControl.h"

// Weak references resolve to null when nothing defines them, so the program still links and the
// address tests below decide.
extern "C" uint64_t ZeltaSDL_GetSwapCount(void) __attribute__((weak));
extern "C" void ZeltaSDL_SetVideoBackend(ZeltaSDLVideoBackend backend) __attribute__((weak));
extern "C" void ZeltaSDL_SetInitFailure(int fail) __attribute__((weak));
extern "C" void ZeltaSDL_SetVideoModeFailure(int fail) __attribute__((weak));

bool HostCanCountFrames()
{
    return &ZeltaSDL_GetSwapCount != nullptr;
}

uint64_t HostPresentedFrames()
{
    return HostCanCountFrames() ? ZeltaSDL_GetSwapCount() : 0;
}

bool HostSelectVideoBackend(bool window)
{
    if (&ZeltaSDL_SetVideoBackend == nullptr)
        return false;
    ZeltaSDL_SetVideoBackend(window ? ZELTA_SDL_VIDEO_WINDOW : ZELTA_SDL_VIDEO_HEADLESS);
    return true;
}

bool HostInjectSDLFailures(bool initFails, bool videoModeFails)
{
    // Requires both functions before calling either, so a refused request changes nothing.
    if (&ZeltaSDL_SetInitFailure == nullptr || &ZeltaSDL_SetVideoModeFailure == nullptr)
        return false;
    ZeltaSDL_SetInitFailure(initFails ? 1 : 0);
    ZeltaSDL_SetVideoModeFailure(videoModeFails ? 1 : 0);
    return true;
}
