#include "Platform/SDL/SDLInit.h"

#include "Platform/SDL/Core/SDLError.h"
#include "Platform/SDL/Core/SDLShutdown.h"
#include "Platform/SDL/Events/EventQueue.h"
#include "Platform/SDL/ZeltaSDLControl.h"

#include <atomic>

namespace
{
std::atomic<uint32_t> s_Started{0};
std::atomic<bool> s_InitFails{false};
constexpr uint32_t kKnownSubsystems = SDL_INIT_TIMER | SDL_INIT_AUDIO | SDL_INIT_VIDEO;
} // namespace

extern "C" void ZeltaSDL_SetInitFailure(int fail)
{
    s_InitFails.store(fail != 0);
}

extern "C" int SDL_Init(uint32_t flags)
{
    if (s_InitFails.load())
    {
        SDLSetError("SDL_Init: the platform refused to start SDL");
        return -1;
    }
    // The subsystems open their devices lazily (the video mode, the audio device), so starting them
    // cannot fail here; unknown bits are ignored as the caller may pass a wider mask.
    s_Started.fetch_or(flags & kKnownSubsystems);
    return 0;
}

extern "C" uint32_t SDL_WasInit(uint32_t flags)
{
    return s_Started.load() & flags;
}

extern "C" void SDL_Quit(void)
{
    ShutdownSubsystems();
    EventQueue::Get().Reset();
    s_Started.store(0);
}
