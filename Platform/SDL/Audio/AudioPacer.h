#pragma once
// Keeps a driver without hardware at the device's real-time pace: each buffer is released when the
// wall clock reaches its place in the stream, so that rounding in one sleep never accumulates.
#include <chrono>

class AudioPacer
{
public:
    void Start(int frequency, bool realTime);
    // Waits until the stream position after these frames is due (at once when not real-time).
    void Advance(int frames);

private:
    std::chrono::steady_clock::time_point m_Start;
    long long m_Frames = 0;
    int m_Frequency = 1;
    bool m_RealTime = true;
};
