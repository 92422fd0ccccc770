/*
 * Holds the audio settings and builds the driver they select. The C setters store text or the
 * real-time flag, and CreateConfiguredAudioDriver reads them when a device is opened, so a change
 * affects the next open and not a running driver. One mutex guards the text settings; the
 * real-time flag is atomic on its own.
 */
#include "Platform/SDL/Audio/AudioSettings.h"

#include "Platform/SDL/Core/SDLError.h"
#include "Platform/SDL/ZeltaSDLControl.h"

#include <atomic>
#include <mutex>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace
{
struct TextSetting
{
    const char* environment;
    const char* fallback;
    char value[1024];
    bool set;
};

std::mutex s_Mutex;
TextSetting s_Driver = {"ZELTA_AUDIO_DRIVER", "alsa", {}, false};
TextSetting s_Device = {"ZELTA_AUDIO_DEVICE", "default", {}, false};
TextSetting s_WavPath = {"ZELTA_AUDIO_WAV", "zelta-audio.wav", {}, false};
std::atomic<bool> s_RealTime{true};

void Store(TextSetting& setting, const char* value)
{
    std::lock_guard<std::mutex> lock(s_Mutex);
    // Null or empty text clears the setting, which brings the environment or the fallback back
    // into force.
    setting.set = value != nullptr && value[0] != '\0';
    // snprintf returns the full length needed, so 1024 or more means the text was cut; a cut name
    // is dropped, not used.
    if (setting.set &&
        snprintf(setting.value, sizeof(setting.value), "%s", value) >= int(sizeof(setting.value)))
    {
        SDLWarning("audio setting \"%s\" is too long; the default is used", value);
        setting.set = false;
    }
}

void Resolve(TextSetting& setting, char* out, size_t size)
{
    std::lock_guard<std::mutex> lock(s_Mutex);
    const char* environment = getenv(setting.environment);
    // A stored value wins, then a non-empty environment variable, then the fallback: with nothing
    // stored and ZELTA_AUDIO_DRIVER=null, the result is "null".
    const char* value = setting.set                                ? setting.value
                        : environment != nullptr && environment[0] ? environment
                                                                   : setting.fallback;
    // Copied out under the lock so that a later Store cannot change the text while the caller uses
    // it.
    snprintf(out, size, "%s", value);
}
} // namespace

std::unique_ptr<AudioDriver> CreateConfiguredAudioDriver()
{
    char driver[1024];
    Resolve(s_Driver, driver, sizeof(driver));
    if (strcmp(driver, "alsa") == 0)
    {
        char device[1024];
        Resolve(s_Device, device, sizeof(device));
        return CreateAlsaAudioDriver(device);
    }
    if (strcmp(driver, "null") == 0)
        return CreateNullAudioDriver(s_RealTime.load());
    if (strcmp(driver, "wav") == 0)
    {
        char path[1024];
        Resolve(s_WavPath, path, sizeof(path));
        return CreateWavAudioDriver(path, s_RealTime.load());
    }
    SDLSetError("SDL_OpenAudio: unknown audio driver \"%s\" (alsa, null or wav)", driver);
    return nullptr;
}

extern "C" void ZeltaSDL_SetAudioDriver(const char* name)
{
    Store(s_Driver, name);
}

extern "C" void ZeltaSDL_SetAudioDevice(const char* name)
{
    Store(s_Device, name);
}

extern "C" void ZeltaSDL_SetAudioWavPath(const char* path)
{
    Store(s_WavPath, path);
}

extern "C" void ZeltaSDL_SetAudioRealTime(int on)
{
    s_RealTime.store(on != 0);
}
