/*
 * Maps each sample format to its width and to the byte pattern of its silence, which the audio
 * device uses to size and clear its buffers.
 */
#include "Platform/SDL/Audio/AudioFormat.h"

#include "Platform/SDL/SDLAudio.h"

#include <string.h>

int AudioFormatSampleBytes(uint16_t format)
{
    switch (format)
    {
    case AUDIO_U8:
    case AUDIO_S8:
        return 1;
    case AUDIO_U16LSB:
    case AUDIO_S16LSB:
    case AUDIO_U16MSB:
    case AUDIO_S16MSB:
        return 2;
    case AUDIO_S32LSB:
    case AUDIO_F32LSB:
        return 4;
    default:
        return 0;
    }
}

void FillAudioSilence(uint16_t format, uint8_t* buffer, size_t bytes)
{
    switch (format)
    {
    case AUDIO_U8:
        memset(buffer, 0x80, bytes);
        break;
    case AUDIO_U16LSB:
        // The bound i + 1 < bytes keeps an odd trailing byte from causing a write past the end.
        for (size_t i = 0; i + 1 < bytes; i += 2)
        {
            buffer[i] = 0x00;
            buffer[i + 1] = 0x80;
        }
        break;
    case AUDIO_U16MSB:
        for (size_t i = 0; i + 1 < bytes; i += 2)
        {
            buffer[i] = 0x80;
            buffer[i + 1] = 0x00;
        }
        break;
    // Zero bytes are silence for the signed and float formats.
    default:
        memset(buffer, 0, bytes);
        break;
    }
}
