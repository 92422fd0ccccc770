// The null output: accepts any format and consumes it at the device's real-time pace.
#include "Platform/SDL/Audio/AudioDriver.h"
#include "Platform/SDL/Audio/AudioPacer.h"

#include <thread>

namespace
{
class NullAudioDriver final : public AudioDriver
{
public:
    explicit NullAudioDriver(bool realTime) : m_RealTime(realTime) {}

    bool Open(SDL_AudioSpec& audioSpec, bool) override
    {
        m_Pacer.Start(audioSpec.freq, m_RealTime);
        return true;
    }

    bool Write(const uint8_t*, int frames) override
    {
        m_Pacer.Advance(frames);
        return true;
    }

    void Idle(const uint8_t*, int frames) override
    {
        m_Pacer.Advance(frames);
        if (!m_RealTime)
            std::this_thread::sleep_for(
                std::chrono::milliseconds(1)); // a paused free-running device must not spin
    }

    void Close() override {}

private:
    AudioPacer m_Pacer;
    bool m_RealTime;
};
} // namespace

std::unique_ptr<AudioDriver> CreateNullAudioDriver(bool realTime)
{
    return std::make_unique<NullAudioDriver>(realTime);
}
