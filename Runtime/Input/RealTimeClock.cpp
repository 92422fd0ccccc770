#include "Runtime/Input/RealTimeClock.h"

#include <errno.h>
#include <time.h>

#include <atomic>

namespace
{
std::atomic<const RealTimeSource*> gSource{nullptr};

double MonotonicSeconds()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

double MonotonicSinceStartup()
{
    // The reference is taken on first use, as the clock promises 0 for its first reading.
    static const double s_Start = MonotonicSeconds();
    return MonotonicSeconds() - s_Start;
}

void MonotonicSleep(double seconds)
{
    timespec duration;
    duration.tv_sec = time_t(seconds);
    duration.tv_nsec = long((seconds - double(duration.tv_sec)) * 1e9);
    if (duration.tv_nsec >= 1000000000L)
        duration.tv_nsec = 999999999L;
    // A signal cuts the sleep short; the rest is slept, never more than asked.
    while (clock_nanosleep(CLOCK_MONOTONIC, 0, &duration, &duration) == EINTR)
    {
    }
}
} // namespace

double GetTimeSinceStartup()
{
    const RealTimeSource* source = gSource.load(std::memory_order_acquire);
    return source != nullptr ? source->now() : MonotonicSinceStartup();
}

void SleepRealTime(double seconds)
{
    if (!(seconds > 0.0))
        return;
    const RealTimeSource* source = gSource.load(std::memory_order_acquire);
    if (source != nullptr)
        source->sleep(seconds);
    else
        MonotonicSleep(seconds);
}

void SetRealTimeSource(const RealTimeSource* source)
{
    gSource.store(source, std::memory_order_release);
}
