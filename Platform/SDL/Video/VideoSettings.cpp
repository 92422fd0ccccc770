/*
 * Keeps two process-wide video choices in atomics, so one thread can set them while another reads
 * them without a lock. An explicit choice wins; without one, each resolving call reads the
 * environment again, so its answer can change between calls.
 */
#include "Platform/SDL/Video/VideoSettings.h"

#include <atomic>
#include <stdlib.h>
#include <string.h>

namespace
{
std::atomic<int> s_Backend{ZELTA_SDL_VIDEO_AUTO};
std::atomic<int> s_ExactGLES2{-1}; // -1: from the environment

bool EnvironmentIs(const char* name, const char* value)
{
    const char* actual = getenv(name);
    return actual != nullptr && strcmp(actual, value) == 0;
}
} // namespace

ZeltaSDLVideoBackend ResolveVideoBackend()
{
    // Loaded once, so the value tested is also the value returned even if another thread stores in
    // between.
    const int backend = s_Backend.load();
    if (backend != ZELTA_SDL_VIDEO_AUTO)
        return static_cast<ZeltaSDLVideoBackend>(backend);
    const char* display = getenv("DISPLAY");
    if (display == nullptr || display[0] == '\0' || EnvironmentIs("ZELTA_HEADLESS", "1"))
        return ZELTA_SDL_VIDEO_HEADLESS;
    return ZELTA_SDL_VIDEO_WINDOW;
}

bool VideoBackendIsAutomatic()
{
    return s_Backend.load() == ZELTA_SDL_VIDEO_AUTO;
}

bool WantsExactGLES2()
{
    const int exact = s_ExactGLES2.load();
    if (exact >= 0)
        return exact != 0;
    return EnvironmentIs("ZELTA_GLES2", "1");
}

extern "C" void ZeltaSDL_SetVideoBackend(ZeltaSDLVideoBackend backend)
{
    s_Backend.store(backend);
}

extern "C" void ZeltaSDL_SetExactGLES2(int on)
{
    // Any non-zero argument becomes 1, so passing -1 means on and does not bring back the
    // environment default.
    s_ExactGLES2.store(on ? 1 : 0);
}
