#pragma once
// Facts about the sample formats of SDLAudio.h.
#include <stddef.h>
#include <stdint.h>

// Bytes per sample of a format, or 0 for an unknown one.
int AudioFormatSampleBytes(uint16_t format);
// Fills a buffer with the format's silence (0x80 bytes for U8, 0x8000 samples for the U16 formats).
void FillAudioSilence(uint16_t format, uint8_t* buffer, size_t bytes);
