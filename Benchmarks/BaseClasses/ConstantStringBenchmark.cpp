// Naming objects with interned names against copying the text into a plain engine string.
#include <benchmark/benchmark.h>

#include "Runtime/BaseClasses/ConstantString.h"
#include "Runtime/Core/ZeltaStr.h"

namespace
{
// Names as scenes carry them: a few short ones and some past the small-string buffer.
const char* const kNames[] = {"Cube",   "Main Camera", "Directional Light",  "EnemySpawnPoint_Left",
                              "Player", "Canvas",      "PickupCoin (Clone)", "Terrain Chunk 12 04"};
constexpr size_t kNameCount = sizeof(kNames) / sizeof(kNames[0]);

void ObjectName_Baseline(benchmark::State& state)
{
    ZeltaStr name;
    size_t i = 0;
    for (auto _ : state)
    {
        name = kNames[i];
        benchmark::DoNotOptimize(name.c_str());
        i = i + 1 == kNameCount ? 0 : i + 1;
    }
}
BENCHMARK(ObjectName_Baseline)->Name("ObjectName.Baseline");

void ObjectName_ConstantString(benchmark::State& state)
{
    // Other objects hold every name already, as in a loaded scene.
    ConstantString holders[kNameCount];
    for (size_t n = 0; n < kNameCount; ++n)
        holders[n].Assign(kNames[n], kMemBaseObject);
    ConstantString name;
    size_t i = 0;
    for (auto _ : state)
    {
        name.Assign(kNames[i], kMemBaseObject);
        benchmark::DoNotOptimize(name.c_str());
        i = i + 1 == kNameCount ? 0 : i + 1;
    }
}
BENCHMARK(ObjectName_ConstantString)->Name("ObjectName.ConstantString");
} // namespace
