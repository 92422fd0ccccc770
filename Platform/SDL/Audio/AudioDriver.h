#pragma once
// An output for the audio device thread. Open may adjust the format only when allowChange is set (the
// caller passed an obtained format); Write plays one buffer of interleaved frames, blocking at the
// device's pace; Idle stands in for a buffer while the device is paused.
#include "Platform/SDL/SDLAudio.h"

#include <memory>

class AudioDriver
{
public:
    virtual ~AudioDriver() = default;

    virtual bool Open(SDL_AudioSpec& audioSpec, bool allowChange) = 0;
    // False on a failure that ends playback (already reported).
    virtual bool Write(const uint8_t* data, int frames) = 0;
    virtual void Idle(const uint8_t* silence, int frames) = 0;
    virtual void Close() = 0;
};

std::unique_ptr<AudioDriver> CreateAlsaAudioDriver(const char* device);
std::unique_ptr<AudioDriver> CreateNullAudioDriver(bool realTime);
std::unique_ptr<AudioDriver> CreateWavAudioDriver(const char* path, bool realTime);
