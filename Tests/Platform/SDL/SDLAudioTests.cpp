/*
 * Tests opening an audio device through the SDL calls: which specs are refused, how zero fields
 * are completed, which status follows each call, and how the driver setting is obeyed. The fixture
 * selects the null driver without real-time pacing, so no sound hardware is needed, and individual
 * tests override the driver. Settings are process-wide, so they are put back after each test.
 */
#include "Platform/SDL/SDLAudio.h"
#include "Platform/SDL/SDLInit.h"
#include "Platform/SDL/ZeltaSDLControl.h"

#include <gtest/gtest.h>

#include <string.h>

namespace
{
void Silent(void*, uint8_t*, int) {}

class SDLAudio : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Closes whatever an earlier test left open, before the driver settings for this one are
        // made.
        SDL_Quit();
        ZeltaSDL_SetAudioDriver("null");
        ZeltaSDL_SetAudioRealTime(0);
    }
    void TearDown() override
    {
        // Shut down first, so that the settings are restored with no device open.
        SDL_Quit();
        ZeltaSDL_SetAudioDriver(nullptr);
        ZeltaSDL_SetAudioDevice(nullptr);
        ZeltaSDL_SetAudioRealTime(1);
    }

    static SDL_AudioSpec AudioSpecFor(int freq, uint16_t format, uint8_t channels, uint16_t samples)
    {
        SDL_AudioSpec audioSpec;
        // Clears the fields not set below, such as size, silence and userdata.
        memset(&audioSpec, 0, sizeof(audioSpec));
        audioSpec.freq = freq;
        audioSpec.format = format;
        audioSpec.channels = channels;
        audioSpec.samples = samples;
        audioSpec.callback = Silent;
        return audioSpec;
    }
};

TEST_F(SDLAudio, InvalidSpecsAreRefusedAndOpenNothing)
{
    struct Bad
    {
        const char* what;
        SDL_AudioSpec audioSpec;
    };
    SDL_AudioSpec noCallback = AudioSpecFor(48000, AUDIO_S16LSB, 2, 512);
    noCallback.callback = nullptr;
    const Bad kBad[] = {
        {"no callback", noCallback},
        {"negative frequency", AudioSpecFor(-1, AUDIO_S16LSB, 2, 512)},
        {"frequency too high", AudioSpecFor(10000000, AUDIO_S16LSB, 2, 512)},
        {"unknown format", AudioSpecFor(48000, 0x1234, 2, 512)},
        {"nine channels", AudioSpecFor(48000, AUDIO_S16LSB, 9, 512)},
    };
    for (const Bad& bad : kBad)
    {
        SCOPED_TRACE(bad.what);
        // SDL_OpenAudio takes a non-const spec that it may complete, so each case works on a copy.
        SDL_AudioSpec audioSpec = bad.audioSpec;
        EXPECT_EQ(-1, SDL_OpenAudio(&audioSpec, nullptr));
        EXPECT_STRNE("", SDL_GetError());
        EXPECT_EQ(SDL_AUDIO_STOPPED, SDL_GetAudioStatus());
    }
    EXPECT_EQ(-1, SDL_OpenAudio(nullptr, nullptr));
}

TEST_F(SDLAudio, OpenFillsTheSpecAndStartsPausedAndASecondOpenIsRefused)
{
    // Zero in a field asks for the default, so the values checked below are the defaults
    // themselves.
    SDL_AudioSpec audioSpec = AudioSpecFor(0, 0, 0, 0);
    SDL_AudioSpec obtained;
    ASSERT_EQ(0, SDL_OpenAudio(&audioSpec, &obtained)) << SDL_GetError();
    EXPECT_EQ(22050, obtained.freq);
    EXPECT_EQ(AUDIO_S16LSB, obtained.format);
    EXPECT_EQ(2, obtained.channels);
    EXPECT_EQ(1024, obtained.samples);
    // Bytes per buffer: 1024 frames of 2 channels at 2 bytes each, 4096 in all.
    EXPECT_EQ(1024u * 2 * 2, obtained.size);
    EXPECT_EQ(SDL_AUDIO_PAUSED, SDL_GetAudioStatus());
    SDL_PauseAudio(0);
    EXPECT_EQ(SDL_AUDIO_PLAYING, SDL_GetAudioStatus());

    // This spec is valid by itself, so the refusal can only come from the device that is already
    // open.
    SDL_AudioSpec again = AudioSpecFor(48000, AUDIO_S16LSB, 2, 512);
    EXPECT_EQ(-1, SDL_OpenAudio(&again, nullptr));
    SDL_CloseAudio();
    EXPECT_EQ(SDL_AUDIO_STOPPED, SDL_GetAudioStatus());

    SDL_AudioSpec u8 = AudioSpecFor(8000, AUDIO_U8, 1, 256);
    ASSERT_EQ(0, SDL_OpenAudio(&u8, nullptr)); // without obtained the desired audioSpec is completed
    // Unsigned 8-bit samples are centered on 0x80, so silence is not zero in this format.
    EXPECT_EQ(0x80, u8.silence);
    EXPECT_EQ(256u, u8.size);
}

TEST_F(SDLAudio, DriverSettingSelectsAndRejects)
{
    SDL_AudioSpec audioSpec = AudioSpecFor(48000, AUDIO_S16LSB, 2, 512);
    ZeltaSDL_SetAudioDriver("speaker");
    EXPECT_EQ(-1, SDL_OpenAudio(&audioSpec, nullptr));
    // The error has to repeat the rejected name, which tells the user which setting was wrong.
    EXPECT_NE(nullptr, strstr(SDL_GetError(), "speaker"));

    // A device that does not exist, as on a machine without sound: a clean failure with ALSA's reason.
    ZeltaSDL_SetAudioDriver("alsa");
    ZeltaSDL_SetAudioDevice("zelta_no_such_device");
    EXPECT_EQ(-1, SDL_OpenAudio(&audioSpec, nullptr));
    EXPECT_NE(nullptr, strstr(SDL_GetError(), "ALSA")) << SDL_GetError();
    EXPECT_EQ(SDL_AUDIO_STOPPED, SDL_GetAudioStatus());
}
} // namespace
