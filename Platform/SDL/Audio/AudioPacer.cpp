/*
 * Sleeps until the total of frames counted since Start is due.
 */
#include "Platform/SDL/Audio/AudioPacer.h"

#include <thread>

void AudioPacer::Start(int frequency, bool realTime)
{
    m_Start = std::chrono::steady_clock::now();
    m_Frames = 0;
    m_Frequency = frequency > 0 ? frequency : 1;
    m_RealTime = realTime;
}

void AudioPacer::Advance(int frames)
{
    m_Frames += frames;
    if (!m_RealTime)
        return;
    // At 22050 Hz, 1024 frames are due 46439 microseconds after the start.
    const auto due = m_Start + std::chrono::microseconds(m_Frames * 1000000 / m_Frequency);
    std::this_thread::sleep_until(due);
}
