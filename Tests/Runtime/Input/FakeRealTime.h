#pragma once
// A real clock that tests move by hand: sleeping advances it by what was asked (plus a configurable
// overshoot), and every sleep is recorded. Installed for the life of the object.
#include <vector>

#include "Runtime/Input/RealTimeClock.h"

class FakeRealTime
{
public:
    explicit FakeRealTime(double start = 100.0)
    {
        s_Now = start;
        s_Sleeps.clear();
        s_Overshoot = 1e-6;
        s_SleepAdvances = true;
        SetRealTimeSource(&kSource);
    }
    ~FakeRealTime() { SetRealTimeSource(nullptr); }
    FakeRealTime(const FakeRealTime&) = delete;
    FakeRealTime& operator=(const FakeRealTime&) = delete;

    void Advance(double seconds) { s_Now += seconds; }
    void Set(double now) { s_Now = now; }
    double Now() const { return s_Now; }
    const std::vector<double>& Sleeps() const { return s_Sleeps; }
    // A clock that stands still even while the player sleeps.
    void FreezeDuringSleep() { s_SleepAdvances = false; }

private:
    static double NowFunction() { return s_Now; }
    static void SleepFunction(double seconds)
    {
        s_Sleeps.push_back(seconds);
        if (s_SleepAdvances)
            s_Now += seconds + s_Overshoot;
    }

    static inline double s_Now = 0.0;
    static inline double s_Overshoot = 0.0;
    static inline bool s_SleepAdvances = true;
    static inline std::vector<double> s_Sleeps;
    static constexpr RealTimeSource kSource = {&NowFunction, &SleepFunction};
};
