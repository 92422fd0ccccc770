// dynamic_array::push_back against std::vector's, both growing from empty.
#include <benchmark/benchmark.h>

#include <vector>

#include "Runtime/Containers/dynamic_array.h"

namespace
{
// Times appending 4096 ints one at a time to a container that starts empty, so growth and
// reallocation count in both variants. The two loops have to stay identical apart from the
// container type for their times to be comparable.
constexpr int kElements = 4096;

void PushBackBaseline(benchmark::State& state)
{
    for (auto _ : state)
    {
        std::vector<int> values;
        for (int i = 0; i < kElements; ++i)
            values.push_back(i);
        // Makes the stored elements observable to the optimiser, which could otherwise drop the
        // appends as dead work.
        benchmark::DoNotOptimize(values.data());
    }
}

void PushBackDynamicArray(benchmark::State& state)
{
    for (auto _ : state)
    {
        dynamic_array<int> values;
        for (int i = 0; i < kElements; ++i)
            values.push_back(i);
        benchmark::DoNotOptimize(values.data());
    }
}
} // namespace

BENCHMARK(PushBackBaseline)->Name("PushBack.Baseline");
BENCHMARK(PushBackDynamicArray)->Name("PushBack.DynamicArray");
