// One frame of the player loop with every position of the table filled with an empty step, against
// a raw loop over the same number of null-checked indirect calls (the fixed-step positions are null
// in both: time does not move, so no fixed step runs).
#include <benchmark/benchmark.h>

#include <vector>

#include "Benchmarks/Misc/RegisterClassesOnce.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/PlayerLoopCallbacks.h"

namespace
{
int gSteps = 0;

void EmptyStep()
{
    benchmark::DoNotOptimize(++gSteps);
}

using Step = PlayerLoopCallbacks::Step;

// The table's ordered positions, with the fixed ones empty.
std::vector<Step> RawTable()
{
    std::vector<Step> table;
#define ZELTA_STEP_BEFORE_FIXED(name) table.push_back(&EmptyStep);
#define ZELTA_STEP_FIXED(name) table.push_back(nullptr);
#define ZELTA_STEP_AFTER_FIXED(name) table.push_back(&EmptyStep);
#include "Runtime/Misc/PlayerLoopSteps.h"
#undef ZELTA_STEP_BEFORE_FIXED
#undef ZELTA_STEP_FIXED
#undef ZELTA_STEP_AFTER_FIXED
    return table;
}

void PlayerLoopFrame_Baseline(benchmark::State& state)
{
    std::vector<Step> table = RawTable();
    Step* volatile steps = table.data();
    const size_t count = table.size();
    for (auto _ : state)
    {
        for (size_t i = 0; i < count; ++i)
        {
            if (steps[i] != nullptr)
                steps[i]();
        }
    }
}
BENCHMARK(PlayerLoopFrame_Baseline)->Name("PlayerLoopEmptyFrame.Baseline");

void PlayerLoopFrame_PlayerLoop(benchmark::State& state)
{
    RegisterClassesOnceForBenchmarks();
#define ZELTA_STEP_BEFORE_FIXED(name) gPlayerLoopCallbacks.name = &EmptyStep;
#define ZELTA_STEP_FIXED(name)
#define ZELTA_STEP_AFTER_FIXED(name) gPlayerLoopCallbacks.name = &EmptyStep;
#include "Runtime/Misc/PlayerLoopSteps.h"
#undef ZELTA_STEP_BEFORE_FIXED
#undef ZELTA_STEP_FIXED
#undef ZELTA_STEP_AFTER_FIXED
    GetTimeManager().ResetTime(true);
    PlayerLoop(); // the first fixed step after the reset
    for (auto _ : state)
        PlayerLoop();
    ClearPlayerLoopCallbacks();
}
BENCHMARK(PlayerLoopFrame_PlayerLoop)->Name("PlayerLoopEmptyFrame.PlayerLoop");
} // namespace
