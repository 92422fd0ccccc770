// Identity lookups of a 100k-object scene: the remapper through its pooled maps and through a
// preallocated range, against a plain pair of std::maps doing the same inserts and lookups (the raw
// floor).
#include <benchmark/benchmark.h>

#include <map>

#include "Runtime/Serialize/Remapper.h"

namespace
{
// Each benchmark makes two passes per iteration: it obtains an identifier for every pair (1, i)
// with i from 1 to 100,000, then turns identifiers back into pairs. The maps or the remapper are
// created inside the timed loop, so their construction, growth and teardown count as well. The
// sums give the lookups a visible result, which keeps the compiler from dropping them.
constexpr int kObjects = 100000;

void Remapper_Baseline(benchmark::State& state)
{
    for (auto _ : state)
    {
        std::map<SerializedObjectIdentifier, int32_t> forward;
        std::map<int32_t, SerializedObjectIdentifier> backward;
        int32_t highest = 0;
        for (int i = 1; i <= kObjects; ++i)
        {
            const SerializedObjectIdentifier identifier(1, i);
            // Every key is new here, so each find misses and an insert follows; the search is kept
            // because get-or-generate has to make it too.
            auto found = forward.find(identifier);
            if (found == forward.end())
            {
                // Identifiers step by two: object 1 gets 2, object 2 gets 4, and object 100000
                // gets 200000.
                highest += 2;
                forward.emplace(identifier, highest);
                backward.emplace(highest, identifier);
            }
        }
        int64_t sum = 0;
        // Each even number up to highest was inserted above, so find cannot return end and is
        // dereferenced directly. The sum reaches 5,000,050,000, which needs the 64-bit type.
        for (int32_t id = 2; id <= highest; id += 2)
            sum += backward.find(id)->second.localIdentifierInFile;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(Remapper_Baseline)->Name("Remapper.Baseline")->Unit(benchmark::kMillisecond);

void Remapper_Maps(benchmark::State& state)
{
    for (auto _ : state)
    {
        Remapper remapper;
        int32_t highest = 0;
        // The last identifier returned becomes the upper bound of the reverse pass, which counts
        // on identifiers being even and rising from 2.
        for (int i = 1; i <= kObjects; ++i)
            highest = remapper.GetOrGenerateInstanceID(SerializedObjectIdentifier(1, i));
        int64_t sum = 0;
        SerializedObjectIdentifier identifier;
        for (int32_t id = 2; id <= highest; id += 2)
        {
            remapper.InstanceIDToSerializedObjectIdentifier(id, identifier);
            sum += identifier.localIdentifierInFile;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(Remapper_Maps)->Name("Remapper.PooledMaps")->Unit(benchmark::kMillisecond);

void Remapper_Preallocated(benchmark::State& state)
{
    for (auto _ : state)
    {
        Remapper remapper;
        int32_t first = 0, last = 0;
        // The range must be reserved before the first lookup, and for the same file index, 1, that
        // the identifiers below carry.
        remapper.PreallocateIDs(kObjects, 1, first, last);
        int64_t sum = 0;
        for (int i = 1; i <= kObjects; ++i)
            sum += remapper.GetOrGenerateInstanceID(SerializedObjectIdentifier(1, i));
        SerializedObjectIdentifier identifier;
        // The reverse pass begins one step after first and includes last.
        for (int32_t id = first + 2; id <= last; id += 2)
        {
            remapper.InstanceIDToSerializedObjectIdentifier(id, identifier);
            sum += identifier.localIdentifierInFile;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(Remapper_Preallocated)->Name("Remapper.PreallocatedRange")->Unit(benchmark::kMillisecond);
} // namespace
