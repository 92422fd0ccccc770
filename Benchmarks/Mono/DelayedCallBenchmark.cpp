// Queueing and running 1,000 delayed calls through the delayed-call manager against the same inserts
// and pops on a raw std::multiset ordered by time.
#include <benchmark/benchmark.h>

#include <set>

#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/ObjectCreation.h"
#include "Runtime/BaseClasses/TypeInfoManager.h"
#include "Runtime/Registration/RegisterAllClasses.h"

namespace
{
// Times rounds of queueing a batch of calls and then running what is due, once on a sorted
// multiset and once through the manager. Time is simulated: each round moves it by a full second,
// well past the longest delay in the batch, so no round waits on the real clock.
constexpr int kCalls = 1000;

// The three times return one value, so a call falls due alike whichever of them is read. Time
// moves only when the benchmark changes m_Time.
class SteppingClock : public DelayedCallClock
{
public:
    double GetCurTime() const override { return m_Time; }
    double GetFixedTime() const override { return m_Time; }
    double GetDynamicTime() const override { return m_Time; }
    int GetFrameCount() const override { return 0; }
    double m_Time = 0.0;
};

int s_Counter = 0;

CallObjectState CountCall(Object*, void*)
{
    ++s_Counter;
    return kCallObjectStateKeepUserData;
}

struct Record
{
    double time;
    void* userData;
    // Orders by time alone. Many records share a time (1,000 calls over 37 delays put 27 or 28 on
    // each), so the container must accept equal keys.
    bool operator<(const Record& other) const { return time < other.time; }
};

void DelayedCalls_Baseline(benchmark::State& state)
{
    std::multiset<Record> records;
    double now = 0.0;
    for (auto _ : state)
    {
        for (int i = 0; i < kCalls; ++i)
            records.insert(Record{now + double(i % 37) * 0.001, nullptr});
        now += 1.0;
        // Delays run from 0 to 0.036, so once now has gone from 0 to 1.0 the whole first batch is
        // due and the set empties.
        while (!records.empty() && records.begin()->time <= now)
        {
            ++s_Counter;
            records.erase(records.begin());
        }
    }
    benchmark::DoNotOptimize(s_Counter);
}
BENCHMARK(DelayedCalls_Baseline)->Name("DelayedCalls.Baseline")->Unit(benchmark::kMicrosecond);

void DelayedCalls_Manager(benchmark::State& state)
{
    static DelayedCallManager* s_Manager = []
    {
        RegisterAllClasses();
        TypeManager::Get().InitializeAllTypes();
        return CreateObjectFromCode<DelayedCallManager>();
    }();
    // The manager itself is the calls' object: any live object will do.
    Object* s_Target = s_Manager;
    SteppingClock clock;
    s_Manager->SetClock(&clock);
    for (auto _ : state)
    {
        for (int i = 0; i < kCalls; ++i)
            s_Manager->CallDelayed(CountCall, s_Target, float(i % 37) * 0.001f, nullptr, 0.0f, nullptr,
                                   kDelayedCallFrame);
        clock.m_Time += 1.0;
        s_Manager->Update(kDelayedCallFrame);
    }
    // The manager is static and outlives the local clock, so it must drop the pointer before this
    // function returns.
    s_Manager->SetClock(nullptr);
    benchmark::DoNotOptimize(s_Counter);
}
BENCHMARK(DelayedCalls_Manager)->Name("DelayedCalls.Manager")->Unit(benchmark::kMicrosecond);
} // namespace
