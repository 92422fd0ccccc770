// The audio device: one driver and one thread that calls the application's callback for each buffer.
// The callback runs under the audio lock, so SDL_LockAudio keeps it out while the caller changes what
// it reads.
#include "Platform/SDL/Audio/AudioDriver.h"
#include "Platform/SDL/Audio/AudioFormat.h"
#include "Platform/SDL/Audio/AudioSettings.h"
#include "Platform/SDL/Core/SDLError.h"
#include "Platform/SDL/SDLAudio.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
constexpr int kDefaultFrequency = 22050;
constexpr int kMaxFrequency = 384000;
constexpr int kDefaultChannels = 2;
constexpr int kMaxChannels = 8;
constexpr uint16_t kDefaultSamples = 1024;

struct AudioDevice
{
    std::unique_ptr<AudioDriver> driver;
    SDL_AudioSpec audioSpec = {};
    std::thread thread;
    std::atomic<bool> running{false};
    std::atomic<bool> paused{true};
    std::vector<uint8_t> buffer;
    std::vector<uint8_t> silence;
};

std::mutex s_OpenMutex; // open and close
std::recursive_mutex s_CallbackMutex;
AudioDevice s_Device;
std::atomic<bool> s_Open{false};

void RunDevice()
{
    AudioDevice& device = s_Device;
    const int frames = device.audioSpec.samples;
    while (device.running.load())
    {
        if (device.paused.load())
        {
            device.driver->Idle(device.silence.data(), frames);
            continue;
        }
        // The callback mixes into the buffer, so it starts as silence.
        FillAudioSilence(device.audioSpec.format, device.buffer.data(), device.buffer.size());
        // A caller may close the device while it holds the audio lock; waiting for the lock in short
        // steps lets this thread see the close instead of deadlocking the join. (A timed lock would
        // do, but ThreadSanitizer does not see pthread's clock-based locks.)
        if (!s_CallbackMutex.try_lock())
        {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            continue;
        }
        device.audioSpec.callback(device.audioSpec.userdata, device.buffer.data(),
                                  static_cast<int>(device.buffer.size()));
        s_CallbackMutex.unlock();
        if (!device.driver->Write(device.buffer.data(), frames))
        {
            device.running.store(false);
            break;
        }
    }
}

bool CompleteSpec(SDL_AudioSpec& audioSpec)
{
    if (audioSpec.callback == nullptr)
    {
        SDLSetError("SDL_OpenAudio: no callback");
        return false;
    }
    if (audioSpec.freq == 0)
        audioSpec.freq = kDefaultFrequency;
    if (audioSpec.format == 0)
        audioSpec.format = AUDIO_S16LSB;
    if (audioSpec.channels == 0)
        audioSpec.channels = kDefaultChannels;
    if (audioSpec.samples == 0)
        audioSpec.samples = kDefaultSamples;
    if (audioSpec.freq < 0 || audioSpec.freq > kMaxFrequency)
    {
        SDLSetError("SDL_OpenAudio: frequency %d Hz is out of range", audioSpec.freq);
        return false;
    }
    if (AudioFormatSampleBytes(audioSpec.format) == 0)
    {
        SDLSetError("SDL_OpenAudio: unknown sample format 0x%04x", audioSpec.format);
        return false;
    }
    if (audioSpec.channels > kMaxChannels)
    {
        SDLSetError("SDL_OpenAudio: %d channels; at most %d are supported", audioSpec.channels, kMaxChannels);
        return false;
    }
    return true;
}

void FinishSpec(SDL_AudioSpec& audioSpec)
{
    audioSpec.silence = audioSpec.format == AUDIO_U8 ? 0x80 : 0x00;
    audioSpec.size = static_cast<uint32_t>(AudioFormatSampleBytes(audioSpec.format)) * audioSpec.channels *
                     audioSpec.samples;
}
} // namespace

extern "C" int SDL_OpenAudio(SDL_AudioSpec* desired, SDL_AudioSpec* obtained)
{
    std::lock_guard<std::mutex> lock(s_OpenMutex);
    if (s_Open.load())
    {
        SDLSetError("SDL_OpenAudio: the audio device is already open");
        return -1;
    }
    if (desired == nullptr)
    {
        SDLSetError("SDL_OpenAudio: no desired audioSpec");
        return -1;
    }
    SDL_AudioSpec audioSpec = *desired;
    if (!CompleteSpec(audioSpec))
        return -1;
    std::unique_ptr<AudioDriver> driver = CreateConfiguredAudioDriver();
    if (!driver)
        return -1;
    const SDL_AudioSpec asked = audioSpec;
    if (!driver->Open(audioSpec, obtained != nullptr))
        return -1;
    // A driver may change only the sample format, and only when the caller can learn of it.
    audioSpec.freq = asked.freq;
    audioSpec.channels = asked.channels;
    audioSpec.samples = asked.samples;
    FinishSpec(audioSpec);
    if (obtained != nullptr)
        *obtained = audioSpec;
    else
    {
        desired->silence = audioSpec.silence;
        desired->size = audioSpec.size;
    }

    AudioDevice& device = s_Device;
    device.driver = std::move(driver);
    device.audioSpec = audioSpec;
    device.buffer.assign(audioSpec.size, 0);
    device.silence.assign(audioSpec.size, 0);
    FillAudioSilence(audioSpec.format, device.silence.data(), device.silence.size());
    device.paused.store(true);
    device.running.store(true);
    device.thread = std::thread(RunDevice);
    s_Open.store(true);
    return 0;
}

extern "C" void SDL_PauseAudio(int pauseOn)
{
    s_Device.paused.store(pauseOn != 0);
}

extern "C" SDL_audiostatus SDL_GetAudioStatus(void)
{
    if (!s_Open.load())
        return SDL_AUDIO_STOPPED;
    return s_Device.paused.load() ? SDL_AUDIO_PAUSED : SDL_AUDIO_PLAYING;
}

extern "C" void SDL_LockAudio(void)
{
    s_CallbackMutex.lock();
}

extern "C" void SDL_UnlockAudio(void)
{
    s_CallbackMutex.unlock();
}

extern "C" void SDL_CloseAudio(void)
{
    std::lock_guard<std::mutex> lock(s_OpenMutex);
    if (!s_Open.load())
        return;
    AudioDevice& device = s_Device;
    if (std::this_thread::get_id() == device.thread.get_id())
    {
        // Joining the device thread from itself would never return.
        SDLSetError("SDL_CloseAudio: called from the audio callback; close the device from another thread");
        return;
    }
    device.running.store(false);
    device.thread.join();
    device.driver->Close();
    device.driver.reset();
    device.buffer.clear();
    device.silence.clear();
    device.paused.store(true);
    s_Open.store(false);
}
