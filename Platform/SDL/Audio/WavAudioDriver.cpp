// The WAV-file output for tests: every frame the callback fills is appended to the file unchanged, in
// the format the device runs; pauses write nothing. The RIFF sizes are patched in on close.
#include "Platform/SDL/Audio/AudioDriver.h"
#include "Platform/SDL/Audio/AudioFormat.h"
#include "Platform/SDL/Audio/AudioPacer.h"
#include "Platform/SDL/Core/SDLError.h"

#include <stdio.h>
#include <string.h>
#include <thread>

namespace
{
// The RIFF size field leaves out the first 8 bytes, the tag and the field itself, hence the
// kHeaderBytes - 8 used below.
constexpr uint32_t kHeaderBytes = 44;
// RIFF sizes are 32-bit; past this the file would claim a wrong length, so writing stops there.
constexpr uint64_t kMaxDataBytes = 0xFFFFFFFFull - (kHeaderBytes - 8);

void PutU16(uint8_t* at, uint16_t value)
{
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
}

// Lowest byte first, whatever the host's byte order: 22050 (0x5622) becomes 22 56 00 00.
void PutU32(uint8_t* at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<uint8_t>(value >> (8 * i));
}

// WAV stores unsigned 8-bit, signed little-endian 16/32-bit integers and 32-bit floats.
bool WavCanStore(uint16_t format)
{
    return format == AUDIO_U8 || format == AUDIO_S16LSB || format == AUDIO_S32LSB || format == AUDIO_F32LSB;
}

// Writes a placeholder header in Open, appends samples in Write and rewrites the header in Close,
// when the data length is known. Without that Close the header still claims zero data bytes.
class WavAudioDriver final : public AudioDriver
{
public:
    WavAudioDriver(const char* path, bool realTime) : m_RealTime(realTime)
    {
        // A constructor cannot return a failure, so the result is kept for Open to report.
        m_PathFits = snprintf(m_Path, sizeof(m_Path), "%s", path) < static_cast<int>(sizeof(m_Path));
    }

    bool Open(SDL_AudioSpec& audioSpec, bool allowChange) override
    {
        if (!WavCanStore(audioSpec.format))
        {
            if (!allowChange)
            {
                SDLSetError("SDL_OpenAudio: the WAV driver cannot store format 0x%04x", audioSpec.format);
                return false;
            }
            audioSpec.format = AUDIO_S16LSB;
        }
        if (!m_PathFits)
        {
            SDLSetError("SDL_OpenAudio: the WAV file path is longer than %zu bytes", sizeof(m_Path) - 1);
            return false;
        }
        // Mode "wb" empties an existing file, so the format and path checks come first.
        m_File = fopen(m_Path, "wb");
        if (m_File == nullptr)
        {
            SDLSetError("SDL_OpenAudio: cannot create the WAV file \"%s\"", m_Path);
            return false;
        }
        m_Format = audioSpec.format;
        m_Channels = audioSpec.channels;
        m_Frequency = audioSpec.freq;
        m_FrameBytes = static_cast<uint32_t>(AudioFormatSampleBytes(audioSpec.format)) * audioSpec.channels;
        m_DataBytes = 0;
        m_Full = false;
        // With m_DataBytes at 0 this header only reserves the 44 bytes, so that samples start
        // right after it and Close can overwrite it in place.
        uint8_t header[kHeaderBytes] = {};
        WriteHeader(header);
        if (fwrite(header, 1, kHeaderBytes, m_File) != kHeaderBytes)
        {
            SDLSetError("SDL_OpenAudio: cannot write the WAV file \"%s\"", m_Path);
            fclose(m_File);
            m_File = nullptr;
            return false;
        }
        m_Pacer.Start(audioSpec.freq, m_RealTime);
        return true;
    }

    bool Write(const uint8_t* data, int frames) override
    {
        const uint64_t bytes = static_cast<uint64_t>(frames) * m_FrameBytes;
        // The sum is 64-bit and cannot wrap at 4 GiB. A buffer that would cross the limit is
        // dropped whole, so the data never ends inside a frame.
        if (m_DataBytes + bytes > kMaxDataBytes)
        {
            if (!m_Full)
                SDLWarning("WAV audio file \"%s\" reached the 4 GiB RIFF limit; later frames are dropped",
                           m_Path);
            // Set after the first drop so the warning appears once. Write still returns true, and
            // the callback keeps running at the same pace.
            m_Full = true;
        }
        else if (fwrite(data, 1, bytes, m_File) != bytes)
        {
            SDLSetError("audio: writing the WAV file \"%s\" failed", m_Path);
            return false;
        }
        else
            m_DataBytes += bytes;
        m_Pacer.Advance(frames);
        return true;
    }

    void Idle(const uint8_t*, int frames) override
    {
        // Paused frames count towards the stream position too; otherwise the deadlines would lie
        // in the past after a pause and the next buffers would rush out.
        m_Pacer.Advance(frames);
        // Advance returns at once when not real-time, so this sleep keeps a paused device thread
        // from spinning.
        if (!m_RealTime)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    void Close() override
    {
        if (m_File == nullptr)
            return;
        uint8_t header[kHeaderBytes] = {};
        WriteHeader(header);
        // The header has a fixed size, so rewriting it from offset 0 leaves the samples behind it
        // untouched.
        if (fseek(m_File, 0, SEEK_SET) != 0 || fwrite(header, 1, kHeaderBytes, m_File) != kHeaderBytes)
            SDLSetError("audio: cannot finish the WAV header of \"%s\"", m_Path);
        fclose(m_File);
        m_File = nullptr;
    }

private:
    void WriteHeader(uint8_t* header) const
    {
        // Bits per sample come from the frame size: 4 bytes over 2 channels gives 2 * 8 = 16.
        const uint16_t bits = static_cast<uint16_t>(m_FrameBytes / (m_Channels ? m_Channels : 1) * 8);
        memcpy(header, "RIFF", 4);
        // For 4096 data bytes this stores 36 + 4096 = 4132, and the data chunk's own size at
        // offset 40 is 4096.
        PutU32(header + 4, static_cast<uint32_t>(kHeaderBytes - 8 + m_DataBytes));
        memcpy(header + 8, "WAVEfmt ", 8);
        PutU32(header + 16, 16);
        // WAV format tag 3 means IEEE float and 1 means integer PCM.
        PutU16(header + 20, m_Format == AUDIO_F32LSB ? 3 : 1);
        PutU16(header + 22, static_cast<uint16_t>(m_Channels));
        PutU32(header + 24, static_cast<uint32_t>(m_Frequency));
        // Bytes per second: 22050 Hz with 4-byte frames gives 88200.
        PutU32(header + 28, static_cast<uint32_t>(m_Frequency) * m_FrameBytes);
        PutU16(header + 32, static_cast<uint16_t>(m_FrameBytes));
        PutU16(header + 34, bits);
        memcpy(header + 36, "data", 4);
        PutU32(header + 40, static_cast<uint32_t>(m_DataBytes));
    }

    char m_Path[1024];
    bool m_PathFits;
    FILE* m_File = nullptr;
    AudioPacer m_Pacer;
    bool m_RealTime;
    bool m_Full = false;
    uint16_t m_Format = 0;
    int m_Channels = 0;
    int m_Frequency = 0;
    uint32_t m_FrameBytes = 0;
    uint64_t m_DataBytes = 0;
};
} // namespace

std::unique_ptr<AudioDriver> CreateWavAudioDriver(const char* path, bool realTime)
{
    return std::make_unique<WavAudioDriver>(path, realTime);
}
