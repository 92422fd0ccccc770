// Allocation costs against their raw floors: a bare pointer bump for temporary memory, a shared
// fetch_add for job memory, and the C heap for general allocation.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <random>

#include "Runtime/Allocator/MemoryManager.h"

namespace
{
constexpr size_t kTempSize = 64;

// The floor: bump a pointer kept in memory (as any allocator's top is) and give it back.
alignas(16) char gBumpBuffer[4096];
char* gBumpTop = gBumpBuffer;

void TempAllocBaseline(benchmark::State& state)
{
    for (auto _ : state)
    {
        char* p = gBumpTop;
        gBumpTop = p + ((kTempSize + 15) & ~size_t(15));
        benchmark::DoNotOptimize(p);
        benchmark::ClobberMemory();
        gBumpTop = p;
        benchmark::ClobberMemory();
    }
}

void TempAllocMemoryManager(benchmark::State& state)
{
    GetMemoryManager().ThreadInitialize(MemoryManager::kMainThreadTempAllocatorSize);
    for (auto _ : state)
    {
        void* p = malloc_internal(kTempSize, 16, kMemTempAlloc, kAllocateOptionNone, __FILE__, __LINE__);
        benchmark::DoNotOptimize(p);
        free_alloc_internal(p, kMemTempAlloc);
    }
}

void TempAllocGlibcMalloc(benchmark::State& state)
{
    for (auto _ : state)
    {
        void* p = std::malloc(kTempSize);
        benchmark::DoNotOptimize(p);
        std::free(p);
    }
}

std::atomic<size_t> gSharedOffset{0};

void TempJobAllocBaseline(benchmark::State& state)
{
    // The floor: one shared atomic add per allocation and one per free.
    for (auto _ : state)
    {
        const size_t offset = gSharedOffset.fetch_add(kTempSize, std::memory_order_relaxed);
        benchmark::DoNotOptimize(offset);
        gSharedOffset.fetch_sub(kTempSize, std::memory_order_relaxed);
    }
}

void TempJobAllocMemoryManager(benchmark::State& state)
{
    for (auto _ : state)
    {
        void* p = malloc_internal(kTempSize, 16, kMemTempJobAlloc, kAllocateOptionNone, __FILE__, __LINE__);
        benchmark::DoNotOptimize(p);
        free_alloc_internal(p, kMemTempJobAlloc);
    }
}

// Random sizes from 16 B to 4 KiB, a window of live blocks, freed in a scattered order.
constexpr int kWindow = 256;

template <class Allocate, class Free>
void RandomSizes(benchmark::State& state, Allocate allocate, Free release)
{
    std::mt19937 random(1);
    size_t sizes[1024];
    for (size_t& size : sizes)
        size = 16 + random() % (4096 - 16);
    void* live[kWindow] = {};
    unsigned step = 0;
    for (auto _ : state)
    {
        const unsigned slot = (step * 97) % kWindow;
        release(live[slot]);
        live[slot] = allocate(sizes[step % 1024]);
        benchmark::DoNotOptimize(live[slot]);
        ++step;
    }
    for (void* p : live)
        release(p);
}

void DefaultAllocBaseline(benchmark::State& state)
{
    RandomSizes(
        state, [](size_t size) { return std::malloc(size); }, [](void* p) { std::free(p); });
}

void DefaultAllocMemoryManager(benchmark::State& state)
{
    RandomSizes(
        state,
        [](size_t size)
        { return malloc_internal(size, 16, kMemDefault, kAllocateOptionNone, __FILE__, __LINE__); },
        [](void* p) { free_alloc_internal(p, kMemDefault); });
}
} // namespace

BENCHMARK(TempAllocBaseline)->Name("TempAlloc.Baseline");
BENCHMARK(TempAllocMemoryManager)->Name("TempAlloc.MemoryManager");
BENCHMARK(TempAllocGlibcMalloc)->Name("TempAlloc.GlibcMalloc");
BENCHMARK(TempJobAllocBaseline)->Name("TempJobAlloc.Baseline")->ThreadRange(1, 8)->UseRealTime();
BENCHMARK(TempJobAllocMemoryManager)->Name("TempJobAlloc.MemoryManager")->ThreadRange(1, 8)->UseRealTime();
BENCHMARK(DefaultAllocBaseline)->Name("DefaultAlloc.Baseline");
BENCHMARK(DefaultAllocMemoryManager)->Name("DefaultAlloc.MemoryManager");
