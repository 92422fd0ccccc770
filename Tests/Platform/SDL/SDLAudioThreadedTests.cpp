/*
 * Tests the audio device while its thread is pulling data from a callback. Recorder fills each
 * buffer with a running byte pattern and keeps a copy, which is compared with the WAV file after
 * the device is closed. Further tests cover real-time pacing, the choice of another sample format,
 * and closing the device from the callback or while the audio lock is held. Each test selects its
 * driver and opens the device, most then unpause it and wait on an atomic call counter, since the
 * callback runs on another thread.
 */
#include "Platform/SDL/SDLAudio.h"
#include "Platform/SDL/SDLInit.h"
#include "Platform/SDL/ZeltaSDLControl.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
// What the callback was asked for and what it gave; the test reads it after the device is closed.
struct Recorder
{
    // Raised on the audio thread and polled by the test, hence atomic.
    std::atomic<int> calls{0};
    // The call number at which the callback pauses the device. The default 0 never matches,
    // because the counter is at least 1 when compared.
    int pauseAfter = 0;
    std::mutex mutex;
    std::vector<uint8_t> given;
    // Wraps from 255 to 0. The pattern runs on across buffers, so a lost, repeated or swapped
    // buffer normally shows in the comparison.
    uint8_t next = 1;
};

void Record(void* userdata, uint8_t* stream, int length)
{
    Recorder& recorder = *static_cast<Recorder*>(userdata);
    {
        std::lock_guard<std::mutex> lock(recorder.mutex);
        for (int i = 0; i < length; ++i)
            stream[i] = recorder.next++;
        recorder.given.insert(recorder.given.end(), stream, stream + length);
    }
    // Counted after the bytes are stored, so a test that sees the count knows that the data is
    // complete. Pausing from inside the callback stops the device at an exact number of buffers,
    // which the test thread could not time.
    if (++recorder.calls == recorder.pauseAfter)
        SDL_PauseAudio(1);
}

bool WaitFor(const std::atomic<int>& value, int target)
{
    // The limit only bounds a failing run; a passing one returns about a millisecond after the
    // target is reached.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (value.load() < target)
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

uint32_t U32(const std::vector<uint8_t>& bytes, size_t at)
{
    // Reads little-endian, so the bytes 24 28 00 00 in hex give 0x2824, or 10276. The top byte is
    // cast first because shifting an int with its high bit set by 24 would overflow into the sign.
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}

uint16_t U16(const std::vector<uint8_t>& bytes, size_t at)
{
    return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

class SDLAudioDevice : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SDL_Quit();
        ZeltaSDL_SetAudioRealTime(0);
        // The process id keeps test programs that run at the same time from writing the same file.
        m_Path = testing::TempDir() + "zelta-audio-" + std::to_string(getpid()) + ".wav";
    }
    void TearDown() override
    {
        // Comes first so that the device is closed before its settings are reset and its file is
        // removed.
        SDL_Quit();
        ZeltaSDL_SetAudioDriver(nullptr);
        ZeltaSDL_SetAudioWavPath(nullptr);
        ZeltaSDL_SetAudioRealTime(1);
        unlink(m_Path.c_str());
    }

    SDL_AudioSpec AudioSpecFor(int freq, uint16_t format, uint8_t channels, uint16_t samples,
                               Recorder* recorder)
    {
        SDL_AudioSpec audioSpec;
        memset(&audioSpec, 0, sizeof(audioSpec));
        audioSpec.freq = freq;
        audioSpec.format = format;
        audioSpec.channels = channels;
        audioSpec.samples = samples;
        audioSpec.callback = Record;
        // Only the address is handed over, so the recorder must live for as long as callbacks can
        // run.
        audioSpec.userdata = recorder;
        return audioSpec;
    }

    std::string m_Path;
};

TEST_F(SDLAudioDevice, WavDriverWritesExactlyTheFramesGivenInTheFormatAsked)
{
    struct Case
    {
        uint16_t format;
        uint8_t channels;
        int freq;
        uint16_t samples;
        // In a WAV header 1 stands for integer PCM and 3 for floating point.
        uint16_t wavFormatTag;
        uint16_t bits;
    };
    const Case kCases[] = {
        {AUDIO_S16LSB, 2, 48000, 512, 1, 16},
        {AUDIO_U8, 1, 8000, 100, 1, 8},
        {AUDIO_S32LSB, 6, 44100, 256, 1, 32},
        {AUDIO_F32LSB, 2, 22050, 333, 3, 32},
    };
    ZeltaSDL_SetAudioDriver("wav");
    ZeltaSDL_SetAudioWavPath(m_Path.c_str());
    for (const Case& test : kCases)
    {
        SCOPED_TRACE(testing::Message() << "format 0x" << std::hex << test.format);
        Recorder recorder;
        // Five buffers fix the expected file size exactly, whatever the speed of the machine.
        recorder.pauseAfter = 5;
        SDL_AudioSpec audioSpec =
            AudioSpecFor(test.freq, test.format, test.channels, test.samples, &recorder);
        ASSERT_EQ(0, SDL_OpenAudio(&audioSpec, nullptr)) << SDL_GetError();
        EXPECT_EQ(0, recorder.calls.load()); // opened paused
        SDL_PauseAudio(0);
        ASSERT_TRUE(WaitFor(recorder.calls, 5));
        std::this_thread::sleep_for(std::chrono::milliseconds(20)); // paused now: nothing more is pulled
        // The file is read only after the close, when the header sizes have to be final.
        SDL_CloseAudio();
        ASSERT_EQ(5, recorder.calls.load());

        std::ifstream file(m_Path, std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                                         std::istreambuf_iterator<char>());
        // For the first case a frame is 16 / 8 * 2 = 4 bytes, and five buffers of 512 frames make
        // 10240 bytes. With the 44-byte header the file has 10284 bytes, and the RIFF size at
        // offset 4 is 10276 because it leaves out its own 8-byte chunk header.
        const uint32_t frameBytes = test.bits / 8 * test.channels;
        const uint32_t dataBytes = 5u * test.samples * frameBytes;
        ASSERT_EQ(44u + dataBytes, bytes.size());
        EXPECT_EQ(0, memcmp(bytes.data(), "RIFF", 4));
        EXPECT_EQ(36u + dataBytes, U32(bytes, 4));
        EXPECT_EQ(0, memcmp(bytes.data() + 8, "WAVEfmt ", 8));
        EXPECT_EQ(test.wavFormatTag, U16(bytes, 20));
        EXPECT_EQ(test.channels, U16(bytes, 22));
        EXPECT_EQ(static_cast<uint32_t>(test.freq), U32(bytes, 24));
        // Bytes per second, 48000 * 4 = 192000 in the first case.
        EXPECT_EQ(test.freq * frameBytes, U32(bytes, 28));
        EXPECT_EQ(frameBytes, U16(bytes, 32));
        EXPECT_EQ(test.bits, U16(bytes, 34));
        EXPECT_EQ(0, memcmp(bytes.data() + 36, "data", 4));
        EXPECT_EQ(dataBytes, U32(bytes, 40));
        ASSERT_EQ(recorder.given.size(), dataBytes);
        EXPECT_EQ(0, memcmp(bytes.data() + 44, recorder.given.data(), dataBytes));
    }
}

TEST_F(SDLAudioDevice, WavDriverRefusesFormatsWavCannotHoldUnlessItMayChooseAnother)
{
    ZeltaSDL_SetAudioDriver("wav");
    ZeltaSDL_SetAudioWavPath(m_Path.c_str());
    Recorder recorder;
    // WAV samples are little-endian, so this big-endian format cannot be stored as it is.
    SDL_AudioSpec audioSpec = AudioSpecFor(48000, AUDIO_S16MSB, 2, 512, &recorder);
    // A null obtained spec insists on the exact format. The same request succeeds below because
    // the caller can be told what it got instead, and because the failed open left no device open.
    EXPECT_EQ(-1, SDL_OpenAudio(&audioSpec, nullptr));
    SDL_AudioSpec obtained;
    ASSERT_EQ(0, SDL_OpenAudio(&audioSpec, &obtained)) << SDL_GetError();
    EXPECT_EQ(AUDIO_S16LSB, obtained.format);
    EXPECT_EQ(48000, obtained.freq);
    // 512 frames of 2 channels at 2 bytes each; the byte order changes but the size does not.
    EXPECT_EQ(512u * 4, obtained.size);
}

TEST_F(SDLAudioDevice, NullDriverConsumesAtRealTimePace)
{
    ZeltaSDL_SetAudioDriver("null");
    ZeltaSDL_SetAudioRealTime(1);
    Recorder recorder;
    // 100 ms per buffer: in 300 ms a real-time device pulls about four, a free-running one thousands.
    SDL_AudioSpec audioSpec = AudioSpecFor(8000, AUDIO_S16LSB, 1, 800, &recorder);
    ASSERT_EQ(0, SDL_OpenAudio(&audioSpec, nullptr)) << SDL_GetError();
    SDL_PauseAudio(0);
    // Waiting for the first call keeps the start of the thread out of the measured 300 ms.
    ASSERT_TRUE(WaitFor(recorder.calls, 1));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    SDL_CloseAudio();
    // Calls at about 0, 100, 200 and 300 ms make four; two more are allowed for delays in
    // scheduling.
    EXPECT_LE(recorder.calls.load(), 6);
}

// Closing the device from its own callback would join the thread from itself and never return.
TEST_F(SDLAudioDevice, CloseFromTheCallbackIsRefusedAndCloseUnderTheLockDoesNotDeadlock)
{
    ZeltaSDL_SetAudioDriver("null");
    struct Closer
    {
        std::atomic<int> calls{0};
        std::atomic<bool> refused{false};
    } closer;
    SDL_AudioSpec audioSpec;
    memset(&audioSpec, 0, sizeof(audioSpec));
    audioSpec.freq = 48000;
    audioSpec.format = AUDIO_S16LSB;
    audioSpec.channels = 2;
    audioSpec.samples = 256;
    audioSpec.userdata = &closer;
    // A lambda without captures converts to the plain function pointer that the spec holds, so its
    // state has to travel through userdata.
    audioSpec.callback = [](void* userdata, uint8_t*, int)
    {
        Closer& self = *static_cast<Closer*>(userdata);
        // Only the first call tries to close; the later ones show that the device kept running.
        if (self.calls++ == 0)
        {
            SDL_CloseAudio();
            // The refusal is recognized by the error text, which has to mention the callback.
            self.refused = strstr(SDL_GetError(), "callback") != nullptr;
        }
    };
    ASSERT_EQ(0, SDL_OpenAudio(&audioSpec, nullptr)) << SDL_GetError();
    SDL_PauseAudio(0);
    // Callbacks follow one another, so the third call also means that the first has finished and
    // stored refused.
    ASSERT_TRUE(WaitFor(closer.calls, 3)); // still running after the refused close
    EXPECT_TRUE(closer.refused.load());
    EXPECT_EQ(SDL_AUDIO_PLAYING, SDL_GetAudioStatus());

    SDL_LockAudio();
    // Read under the lock, so no callback can be halfway through while the count is taken.
    const int calls = closer.calls.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(calls, closer.calls.load()); // the lock holds the callback off
    // Closing has to wait for the device thread, which may itself be waiting for the lock held
    // here. The close must get past that without the unlock that follows.
    SDL_CloseAudio();
    SDL_UnlockAudio();
    EXPECT_EQ(SDL_AUDIO_STOPPED, SDL_GetAudioStatus());
}
} // namespace
