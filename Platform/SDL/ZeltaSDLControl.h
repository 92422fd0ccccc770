#pragma once
// Settings and counters of our SDL layer for the host program and the tests; the player does not
// call these. Every setting is read when the thing it affects is opened; environment variables give
// the defaults.
#include <stdint.h>

#ifdef __cplusplus
extern "C"
{
#endif

    typedef enum ZeltaSDLVideoBackend
    {
        // A window when DISPLAY is set and ZELTA_HEADLESS is not "1"; headless otherwise.
        ZELTA_SDL_VIDEO_AUTO = 0,
        // A pbuffer on EGL's surfaceless platform.
        ZELTA_SDL_VIDEO_HEADLESS = 1,
        // An X11 window; the mode fails when no display can be opened.
        ZELTA_SDL_VIDEO_WINDOW = 2
    } ZeltaSDLVideoBackend;

    void ZeltaSDL_SetVideoBackend(ZeltaSDLVideoBackend backend);
    // The backend of the current video mode (AUTO when none is set).
    ZeltaSDLVideoBackend ZeltaSDL_GetActiveVideoBackend(void);

    // Non-zero asks for a true ES 2.0 context, as on the TV (default: ZELTA_GLES2=1). Mesa reads its
    // version override once per process, so this takes effect only before the first context is made.
    void ZeltaSDL_SetExactGLES2(int on);

    // Swaps presented since the layer was loaded (the host program's --frames counts these).
    uint64_t ZeltaSDL_GetSwapCount(void);

    // The X11 window of the current mode, or 0 (headless or no mode).
    unsigned long ZeltaSDL_GetX11Window(void);

    // Records waiting in the event queue.
    int ZeltaSDL_GetQueuedEventCount(void);

    // Non-zero makes SDL_Init fail (return -1), as a platform whose SDL cannot start does.
    void ZeltaSDL_SetInitFailure(int fail);
    // Non-zero makes every SDL_SetVideoMode fail, as a TV whose display cannot be opened does.
    void ZeltaSDL_SetVideoModeFailure(int fail);

    // Audio driver name: "alsa", "null" or "wav" (default: ZELTA_AUDIO_DRIVER, else "alsa"). Null or ""
    // restores the default.
    void ZeltaSDL_SetAudioDriver(const char* name);
    // The ALSA device name (default: ZELTA_AUDIO_DEVICE, else "default").
    void ZeltaSDL_SetAudioDevice(const char* name);
    // The file the "wav" driver writes (default: ZELTA_AUDIO_WAV, else "zelta-audio.wav").
    void ZeltaSDL_SetAudioWavPath(const char* path);
    // Zero lets the "null" and "wav" drivers pull buffers as fast as the callback fills them instead of
    // at the device's real-time pace (default: real time).
    void ZeltaSDL_SetAudioRealTime(int on);

#ifdef __cplusplus
} // extern "C"
#endif
