// Frame pacing at 60 fps over 120 frames with a little work per frame: the time manager's Sync
// against a loop of absolute clock_nanosleep deadlines. Counters: the mean error of the frame
// period in microseconds and the processor time spent per frame in microseconds (the busy-wait
// costs processor time; an absolute sleep does not).
#include <benchmark/benchmark.h>

#include <time.h>

#include <cmath>

#include "Benchmarks/Misc/RegisterClassesOnce.h"
#include "Runtime/Input/RealTimeClock.h"
#include "Runtime/Input/TimeManager.h"

namespace
{
constexpr int kFrames = 120;
constexpr double kPeriod = 1.0 / 60.0;

double Seconds(clockid_t clock)
{
    timespec now;
    clock_gettime(clock, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// About 2 ms of the frame's own work.
void Work()
{
    const double until = Seconds(CLOCK_MONOTONIC) + 0.002;
    while (Seconds(CLOCK_MONOTONIC) < until)
    {
    }
}

template <class Wait>
void Pace(benchmark::State& state, Wait wait)
{
    double error = 0.0, cpu = 0.0;
    int runs = 0;
    for (auto _ : state)
    {
        double previous = Seconds(CLOCK_MONOTONIC);
        double waitingCpu = 0.0;
        double periodError = 0.0;
        for (int frame = 0; frame < kFrames; ++frame)
        {
            Work();
            const double cpuBefore = Seconds(CLOCK_THREAD_CPUTIME_ID);
            wait();
            waitingCpu += Seconds(CLOCK_THREAD_CPUTIME_ID) - cpuBefore;
            const double now = Seconds(CLOCK_MONOTONIC);
            periodError += std::fabs((now - previous) - kPeriod);
            previous = now;
        }
        error += periodError / kFrames;
        cpu += waitingCpu / kFrames;
        ++runs;
    }
    state.counters["period_error_us"] = error / runs * 1e6;
    state.counters["wait_cpu_us"] = cpu / runs * 1e6;
}

void FramePacing_Baseline(benchmark::State& state)
{
    timespec deadline;
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    Pace(state,
         [&]
         {
             deadline.tv_nsec += long(kPeriod * 1e9);
             while (deadline.tv_nsec >= 1000000000L)
             {
                 deadline.tv_nsec -= 1000000000L;
                 ++deadline.tv_sec;
             }
             clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr);
         });
}
BENCHMARK(FramePacing_Baseline)->Name("FramePacing60.Baseline")->Iterations(1)->UseRealTime();

void FramePacing_Sync(benchmark::State& state)
{
    RegisterClassesOnceForBenchmarks();
    TimeManager& time = GetTimeManager();
    time.Sync(60.0f, false);
    Pace(state, [&] { time.Sync(60.0f, false); });
}
BENCHMARK(FramePacing_Sync)->Name("FramePacing60.Sync")->Iterations(1)->UseRealTime();
} // namespace
