#pragma once
// Start-up and shut-down of our SDL layer, and its last-error text.
#include <stdint.h>

#ifdef __cplusplus
extern "C"
{
#endif

    enum
    {
        SDL_INIT_TIMER = 0x01,
        SDL_INIT_AUDIO = 0x10,
        SDL_INIT_VIDEO = 0x20,
        SDL_INIT_EVERYTHING = 0xFFFF
    };

    // Starts the named subsystems; returns 0 on success, -1 (with SDL_GetError) otherwise. Video opens
    // no display yet: that happens in SDL_SetVideoMode, once the GLES attributes are known.
    int SDL_Init(uint32_t flags);
    // Closes the audio device and the video mode, empties the event queue and enables every event type.
    void SDL_Quit(void);
    // The subset of flags whose subsystems are started.
    uint32_t SDL_WasInit(uint32_t flags);

    // The text of the last failure on the calling thread ("" when none).
    const char* SDL_GetError(void);
    void SDL_ClearError(void);

#ifdef __cplusplus
} // extern "C"
#endif
