// The ALSA output through Debian's libasound. A machine without a sound device (CI) fails the open
// with ALSA's own reason; nothing is retried behind the caller's back.
#include "Platform/SDL/Audio/AudioDriver.h"
#include "Platform/SDL/Core/SDLError.h"

#include <alsa/asoundlib.h>

#include <stdio.h>

namespace
{
// Leaves out untouched when it returns false, so the caller must then pick a format itself.
bool AlsaFormat(uint16_t format, snd_pcm_format_t* out)
{
    switch (format)
    {
    case AUDIO_U8:
        *out = SND_PCM_FORMAT_U8;
        return true;
    case AUDIO_S8:
        *out = SND_PCM_FORMAT_S8;
        return true;
    case AUDIO_U16LSB:
        *out = SND_PCM_FORMAT_U16_LE;
        return true;
    case AUDIO_S16LSB:
        *out = SND_PCM_FORMAT_S16_LE;
        return true;
    case AUDIO_U16MSB:
        *out = SND_PCM_FORMAT_U16_BE;
        return true;
    case AUDIO_S16MSB:
        *out = SND_PCM_FORMAT_S16_BE;
        return true;
    case AUDIO_S32LSB:
        *out = SND_PCM_FORMAT_S32_LE;
        return true;
    case AUDIO_F32LSB:
        *out = SND_PCM_FORMAT_FLOAT_LE;
        return true;
    default:
        return false;
    }
}

// Plays interleaved frames through one ALSA handle. Open creates and configures it, Write and Idle
// need that to have succeeded, and Close does nothing while the handle is null.
class AlsaAudioDriver final : public AudioDriver
{
public:
    explicit AlsaAudioDriver(const char* device) { snprintf(m_Device, sizeof(m_Device), "%s", device); }

    bool Open(SDL_AudioSpec& audioSpec, bool allowChange) override
    {
        snd_pcm_format_t format;
        if (!AlsaFormat(audioSpec.format, &format))
        {
            if (!allowChange)
            {
                SDLSetError("SDL_OpenAudio: ALSA driver: unknown format 0x%04x", audioSpec.format);
                return false;
            }
            // The substitute also goes into audioSpec, because SDL_OpenAudio derives the silence
            // value and the buffer size from the format found there after Open.
            audioSpec.format = AUDIO_S16LSB;
            format = SND_PCM_FORMAT_S16_LE;
        }
        // Mode 0 opens the handle in blocking mode, so Write waits for room and thereby paces the
        // device thread.
        int result = snd_pcm_open(&m_Pcm, m_Device, SND_PCM_STREAM_PLAYBACK, 0);
        if (result < 0)
        {
            SDLSetError("SDL_OpenAudio: ALSA cannot open device \"%s\": %s", m_Device, snd_strerror(result));
            m_Pcm = nullptr;
            return false;
        }
        // Two callback buffers of latency: the device thread refills one while the other plays.
        const unsigned latency = static_cast<unsigned>(2ull * audioSpec.samples * 1000000ull /
                                                       static_cast<unsigned>(audioSpec.freq));
        // The latency is in microseconds: 1024 samples at 22050 Hz give 2 * 1024 * 1000000 / 22050
        // = 92879. The 1 before it lets ALSA resample when the hardware lacks the requested rate.
        result = snd_pcm_set_params(m_Pcm, format, SND_PCM_ACCESS_RW_INTERLEAVED, audioSpec.channels,
                                    static_cast<unsigned>(audioSpec.freq), 1, latency);
        if (result < 0)
        {
            SDLSetError("SDL_OpenAudio: ALSA device \"%s\" refuses %d Hz, %d channels, format 0x%04x: %s",
                        m_Device, audioSpec.freq, audioSpec.channels, audioSpec.format, snd_strerror(result));
            // The handle is already open here and has to be released; Close also nulls it, so a
            // second Close does nothing.
            Close();
            return false;
        }
        return true;
    }

    bool Write(const uint8_t* data, int frames) override
    {
        const int frameBytes = snd_pcm_frames_to_bytes(m_Pcm, 1);
        while (frames > 0)
        {
            // ALSA may accept fewer frames than offered. With 4-byte frames, 1000 accepted out of
            // 1024 leaves 24 frames and moves data on by 4000 bytes.
            const snd_pcm_sframes_t written =
                snd_pcm_writei(m_Pcm, data, static_cast<snd_pcm_uframes_t>(frames));
            if (written < 0)
            {
                // An underrun or a suspend is recovered; anything else ends playback.
                const int recovered = snd_pcm_recover(m_Pcm, static_cast<int>(written), 1);
                if (recovered < 0)
                {
                    SDLSetError("audio: ALSA write failed: %s", snd_strerror(recovered));
                    return false;
                }
                // Nothing was consumed by the failed call, so the same frames are offered again.
                continue;
            }
            frames -= static_cast<int>(written);
            data += written * frameBytes;
        }
        return true;
    }

    // Writing real silence keeps the stream fed during a pause, and its blocking keeps the device
    // thread from spinning.
    void Idle(const uint8_t* silence, int frames) override { Write(silence, frames); }

    void Close() override
    {
        if (m_Pcm == nullptr)
            return;
        // Drop discards the frames still queued, so closing does not wait for them to play out.
        snd_pcm_drop(m_Pcm);
        snd_pcm_close(m_Pcm);
        m_Pcm = nullptr;
    }

private:
    char m_Device[256];
    snd_pcm_t* m_Pcm = nullptr;
};
} // namespace

std::unique_ptr<AudioDriver> CreateAlsaAudioDriver(const char* device)
{
    return std::make_unique<AlsaAudioDriver>(device);
}
