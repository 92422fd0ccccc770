// The job interface against doing the same work with plain calls: scheduling one job and completing
// its fence, a parallel-for over many indices (one job per index and batched into block ranges), and
// a chain of dependent jobs, each with the inline job system (no workers, this platform's default)
// and with worker threads.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "Runtime/Jobs/BlockRange.h"
#include "Runtime/Jobs/JobBatchDispatcher.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Jobs/Jobs.h"

namespace
{
// The registered names below spell this count out as Workers2, and likewise kIndices as 16k and
// kChainLength as Chain8. They are plain strings, so a changed constant needs its names changed
// too.
constexpr int kWorkers = 2;
constexpr unsigned kIndices = 16384;
constexpr int kChainLength = 8;

// Creates the job system for one benchmark run and destroys it afterwards.
class JobSystemScope
{
public:
    explicit JobSystemScope(int workers)
    {
        // The count goes in first, so that the system is created with it; zero selects the inline
        // system.
        SetJobSystemWorkerCount(workers);
        CreateJobSystem();
    }
    ~JobSystemScope()
    {
        // The system is torn down before the count returns to zero, so the next run starts from
        // the inline setting.
        DestroyJobSystem();
        SetJobSystemWorkerCount(0);
    }
};

// A small job: enough work that it cannot be folded away, little enough that scheduling shows.
__attribute__((noinline)) void SmallJob(void* data)
{
    // The read-modify-write is not atomic, so two jobs on the same value must never overlap; the
    // fences in the callers keep them in sequence. Unsigned overflow simply wraps.
    uint64_t& value = *static_cast<uint64_t*>(data);
    value = value * 6364136223846793005ull + 1442695040888963407ull;
}

// --- one job, scheduled and completed ------------------------------------------------------------

void ScheduleBaseline(benchmark::State& state)
{
    uint64_t value = 1;
    JobFunc function = &SmallJob;
    for (auto _ : state)
    {
        // Hides the pointer's value from the optimizer, so the baseline makes an indirect call as
        // a job would.
        benchmark::DoNotOptimize(function);
        function(&value);
    }
    benchmark::DoNotOptimize(value);
}

void ScheduleAndComplete(benchmark::State& state, int workers)
{
    JobSystemScope scope(workers);
    uint64_t value = 1;
    for (auto _ : state)
    {
        JobFence fence;
        ScheduleJobInternal(fence, &SmallJob, &value);
        // Syncing inside the iteration finishes this job before the next one touches the same
        // value.
        SyncFence(fence);
    }
    benchmark::DoNotOptimize(value);
}

// --- parallel-for ---------------------------------------------------------------------------------

struct ForEachData
{
    // 1.0 is the fixed point of ScaleOne (1.0 * 0.999 + 0.001 = 1.0), so the values stay near 1
    // however many iterations run.
    std::vector<float> values = std::vector<float>(kIndices, 1.0f);
    BlockRange ranges[kMaxJobsPerSplit];
};

__attribute__((noinline)) void ScaleOne(void* data, unsigned index)
{
    // Each index touches only its own element, so indices can run in any order and on several
    // threads without locking.
    float* values = static_cast<ForEachData*>(data)->values.data();
    values[index] = values[index] * 0.999f + 0.001f;
}

void ScaleRange(void* data, unsigned rangeIndex)
{
    ForEachData& forEach = *static_cast<ForEachData*>(data);
    // The job index selects a block, not an element. A block starting at 1024 with size 1024
    // covers elements 1024 to 2047.
    const BlockRange& range = forEach.ranges[rangeIndex];
    for (size_t i = range.startIndex; i < range.startIndex + range.rangeSize; ++i)
        ScaleOne(data, unsigned(i));
}

void ParallelForBaseline(benchmark::State& state)
{
    ForEachData data;
    for (auto _ : state)
    {
        for (unsigned i = 0; i < kIndices; ++i)
            ScaleOne(&data, i);
        // Forces the stores to count as observable, so passes over the array are not dropped.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kIndices);
}

void ParallelForPerIndex(benchmark::State& state, int workers)
{
    JobSystemScope scope(workers);
    ForEachData data;
    for (auto _ : state)
    {
        JobFence fence;
        ScheduleJobForEachInternal(fence, &ScaleOne, &data, kIndices, nullptr);
        SyncFence(fence);
    }
    state.SetItemsProcessed(state.iterations() * kIndices);
}

// The way engine code splits work: ask how many jobs to make, cut the range, one job per block.
void ParallelForBlockRanges(benchmark::State& state, int workers)
{
    JobSystemScope scope(workers);
    ForEachData data;
    for (auto _ : state)
    {
        // The split is computed inside the timed loop, so its cost is part of the result. With a
        // minimum of 1024 indices per job, 16384 indices make at most 16 blocks.
        const int jobs = CalculateJobCountWithMinIndicesPerJob(kIndices, 1024);
        const int ranges = ConfigureBlockRanges(data.ranges, kIndices, jobs);
        JobFence fence;
        // Schedules as many jobs as ConfigureBlockRanges returned, not the number asked for, so
        // each job index has a filled range.
        ScheduleJobForEachInternal(fence, &ScaleRange, &data, unsigned(ranges), nullptr);
        SyncFence(fence);
    }
    state.SetItemsProcessed(state.iterations() * kIndices);
}

// --- dependencies ---------------------------------------------------------------------------------

void ChainBaseline(benchmark::State& state)
{
    uint64_t value = 1;
    JobFunc function = &SmallJob;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(function);
        for (int i = 0; i < kChainLength; ++i)
            function(&value);
    }
    benchmark::DoNotOptimize(value);
}

void ChainScheduled(benchmark::State& state, int workers)
{
    JobSystemScope scope(workers);
    uint64_t value = 1;
    for (auto _ : state)
    {
        JobFence fences[kChainLength];
        ScheduleJobInternal(fences[0], &SmallJob, &value);
        for (int i = 1; i < kChainLength; ++i)
            ScheduleJobDependsInternal(fences[i], &SmallJob, &value, fences[i - 1]);
        // The last job depends on every earlier one through the chain, so this waits for all
        // eight. The loop after it then syncs each fence before the array goes out of scope.
        SyncFence(fences[kChainLength - 1]);
        for (JobFence& fence : fences)
            SyncFence(fence);
    }
    benchmark::DoNotOptimize(value);
}

// The chain recorded on a dispatcher and started at once.
void ChainDispatched(benchmark::State& state, int workers)
{
    JobSystemScope scope(workers);
    uint64_t value = 1;
    for (auto _ : state)
    {
        // Declared outside the dispatcher's block, so the fences outlive the dispatcher and can be
        // synced after it is gone.
        JobFence fences[kChainLength];
        {
            JobBatchDispatcher dispatcher;
            // A default-constructed fence stands for no dependency, so the first job of the chain
            // has nothing to wait for.
            dispatcher.ScheduleJobDependsInternal(fences[0], &SmallJob, &value, JobFence());
            for (int i = 1; i < kChainLength; ++i)
                dispatcher.ScheduleJobDependsInternal(fences[i], &SmallJob, &value, fences[i - 1]);
            // The recorded jobs are kicked before any fence is synced.
            dispatcher.KickJobs();
        }
        for (JobFence& fence : fences)
            SyncFence(fence);
    }
    benchmark::DoNotOptimize(value);
}
} // namespace

BENCHMARK(ScheduleBaseline)->Name("JobSchedule.Baseline");
BENCHMARK_CAPTURE(ScheduleAndComplete, Inline, 0)->Name("JobSchedule.Inline");
// Real time is used for the worker variants because the default measure is the main thread's
// processor time, which leaves out work done on other threads.
BENCHMARK_CAPTURE(ScheduleAndComplete, Workers, kWorkers)->Name("JobSchedule.Workers2")->UseRealTime();

BENCHMARK(ParallelForBaseline)->Name("JobParallelFor16k.Baseline");
BENCHMARK_CAPTURE(ParallelForPerIndex, Inline, 0)->Name("JobParallelFor16k.PerIndexInline");
BENCHMARK_CAPTURE(ParallelForPerIndex, Workers, kWorkers)
    ->Name("JobParallelFor16k.PerIndexWorkers2")
    ->UseRealTime();
BENCHMARK_CAPTURE(ParallelForBlockRanges, Inline, 0)->Name("JobParallelFor16k.BlockRangesInline");
BENCHMARK_CAPTURE(ParallelForBlockRanges, Workers, kWorkers)
    ->Name("JobParallelFor16k.BlockRangesWorkers2")
    ->UseRealTime();

BENCHMARK(ChainBaseline)->Name("JobChain8.Baseline");
BENCHMARK_CAPTURE(ChainScheduled, Inline, 0)->Name("JobChain8.ScheduledInline");
BENCHMARK_CAPTURE(ChainScheduled, Workers, kWorkers)->Name("JobChain8.ScheduledWorkers2")->UseRealTime();
BENCHMARK_CAPTURE(ChainDispatched, Inline, 0)->Name("JobChain8.DispatchedInline");
BENCHMARK_CAPTURE(ChainDispatched, Workers, kWorkers)->Name("JobChain8.DispatchedWorkers2")->UseRealTime();
