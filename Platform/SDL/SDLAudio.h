#pragma once
// The audio device: one output stream whose callback is called on the device thread to fill each
// buffer. Drivers (see ZeltaSDLControl.h): "alsa" through libasound, "null" which consumes at
// real-time pace, and "wav" which writes every frame it is given to a file.
#include <stdint.h>

#ifdef __cplusplus
extern "C"
{
#endif

    // Sample formats.
    enum
    {
        AUDIO_U8 = 0x0008,
        AUDIO_S8 = 0x8008,
        AUDIO_U16LSB = 0x0010,
        AUDIO_S16LSB = 0x8010,
        AUDIO_U16MSB = 0x1010,
        AUDIO_S16MSB = 0x9010,
        AUDIO_S32LSB = 0x8020,
        AUDIO_F32LSB = 0x8120,
        AUDIO_U16 = AUDIO_U16LSB,
        AUDIO_S16 = AUDIO_S16LSB
    };

    typedef enum SDL_audiostatus
    {
        SDL_AUDIO_STOPPED = 0,
        SDL_AUDIO_PLAYING = 1,
        SDL_AUDIO_PAUSED = 2
    } SDL_audiostatus;

    typedef void (*SDL_AudioCallback)(void* userdata, uint8_t* stream, int len);

    typedef struct SDL_AudioSpec
    {
        int freq;         // frames per second
        uint16_t format;  // AUDIO_*
        uint8_t channels; // 1..8, interleaved
        uint8_t silence;  // filled in: the byte value of silence
        uint16_t samples; // frames per callback buffer (0: the driver's choice)
        uint16_t padding;
        uint32_t size; // filled in: bytes per callback buffer
        SDL_AudioCallback callback;
        void* userdata;
    } SDL_AudioSpec;

    // Opens the device paused. With obtained null the device runs exactly the desired format or fails;
    // with obtained, the driver may choose another format and says which there. 0 on success, -1 with
    // SDL_GetError otherwise (also when a device is already open).
    int SDL_OpenAudio(SDL_AudioSpec* desired, SDL_AudioSpec* obtained);
    // Non-zero pauses (the callback stops being called and the device plays silence), zero plays.
    void SDL_PauseAudio(int pauseOn);
    SDL_audiostatus SDL_GetAudioStatus(void);
    // Holds off the callback while the caller changes what it reads.
    void SDL_LockAudio(void);
    void SDL_UnlockAudio(void);
    // Stops the device thread and closes the driver. Refused (with a message) from inside the callback.
    void SDL_CloseAudio(void);

#ifdef __cplusplus
} // extern "C"
#endif
