// Reading 10k objects through their stored type tree against the streamed reader over the same
// bytes (the raw floor): the price of matching fields by name and computing their positions.
#include <benchmark/benchmark.h>

#include <vector>

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Core/ZeltaStr.h"
#include "Runtime/Serialize/GenerateTypeTreeTransfer.h"
#include "Runtime/Serialize/SafeBinaryRead.h"
#include "Runtime/Serialize/SerializationCaching/MemoryCacheReader.h"
#include "Runtime/Serialize/SerializationCaching/MemoryCacheWriter.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"

namespace
{
// The fixture writes one Objects value holding 10,000 default samples into memory and generates
// the type tree from that same value, so tree and bytes describe one layout. Both benchmarks then
// decode those bytes again and again into an Objects instance that outlives the loop. The streamed
// reader follows the order of the Transfer calls, while SafeBinaryRead is also given the root of
// the tree.
constexpr int kObjects = 10000;

struct Sample
{
    static const char* GetTypeString() { return "Sample"; }
    float position[3] = {1, 2, 3};
    int health = 100;
    uint8_t flags = 3;
    bool enabled = true;
    ZeltaStr name = "enemy";
    std::vector<float> weights = {0.25f, 0.5f, 0.75f, 1.0f};
    PPtr<Object> target;
    double time = 12.5;

    // One template states the field order for writing and for reading. The streamed reader has no
    // stored layout to consult, so a field moved, added or removed here changes the meaning of all
    // bytes after it.
    template <class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(position[0], "x");
        transfer.Transfer(position[1], "y");
        transfer.Transfer(position[2], "z");
        transfer.Transfer(health, "health");
        transfer.Transfer(flags, "flags");
        transfer.Transfer(enabled, "enabled");
        // Three floats, an int and two single-byte fields take 12 + 4 + 1 + 1 = 18 bytes, so the
        // position is padded to 20 before the name.
        transfer.Align();
        transfer.Transfer(name, "name");
        transfer.Transfer(weights, "weights");
        transfer.Transfer(target, "target");
        transfer.Transfer(time, "time");
    }
};

struct Objects
{
    std::vector<Sample> samples = std::vector<Sample>(kObjects);
    template <class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(samples, "samples");
    }
};

struct Fixture
{
    TypeTree tree;
    dynamic_array<uint8_t> bytes{kMemTempAlloc};
    Fixture()
    {
        Objects objects;
        // The root name given here is the one TransferRoot passes when reading.
        GenerateTypeTreeForValue(objects, "Objects", tree);
        MemoryCacheWriter sink(bytes);
        StreamedBinaryWrite<false> writer;
        writer.Init(kNoTransferInstructionFlags, BuildTargetSelection::InMemoryCopy()).InitWrite(sink);
        objects.Transfer(writer);
        // The cached output has to be completed before the readers take the array's contents and
        // size.
        writer.GetCachedWriter().CompleteWriting();
    }
};

Fixture& GetFixture()
{
    static Fixture s_Fixture;
    return s_Fixture;
}

void ReadObjectsBaseline(benchmark::State& state)
{
    Fixture& fixture = GetFixture();
    // After the first iteration the samples, with their strings and weight vectors, already exist,
    // so later iterations mostly measure decoding and not allocation.
    Objects objects;
    for (auto _ : state)
    {
        MemoryCacheReader source(fixture.bytes);
        StreamedBinaryRead<false> reader;
        // The readable window is the whole array, from offset 0 to its size.
        reader.Init(kNoTransferInstructionFlags).InitRead(source, 0, fixture.bytes.size());
        objects.Transfer(reader);
        reader.GetCachedReader().End();
        benchmark::DoNotOptimize(objects.samples.data());
    }
}

void ReadObjectsSafeBinaryRead(benchmark::State& state)
{
    Fixture& fixture = GetFixture();
    Objects objects;
    for (auto _ : state)
    {
        MemoryCacheReader source(fixture.bytes);
        SafeBinaryRead reader;
        // The tree stays in the fixture and is only handed over here, so generating it is not part
        // of the measured time.
        reader.Init(fixture.tree.Root(), source, 0, fixture.bytes.size(), kNoTransferInstructionFlags);
        reader.TransferRoot(objects, "Objects");
        reader.GetCachedReader().End();
        benchmark::DoNotOptimize(objects.samples.data());
    }
}
} // namespace

BENCHMARK(ReadObjectsBaseline)->Name("ReadObjects.Baseline");
BENCHMARK(ReadObjectsSafeBinaryRead)->Name("ReadObjects.SafeBinaryRead");
