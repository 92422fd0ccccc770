// Opening a serialized file of 10k game objects and reading every one of them, against reading the
// same object bytes with the streamed reader straight from memory (the raw floor): the price of the
// header and metadata parse, the object lookups and the once-per-type layout comparison.
#include <benchmark/benchmark.h>

#include "Benchmarks/Serialize/ObjectTableRead.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/TypeInfoManager.h"
#include "Runtime/Registration/RegisterAllClasses.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/SerializedFileMemorySource.h"
#include "Runtime/Serialize/SerializedFileWriter.h"

namespace
{
// A single source GameObject is changed and added to the writer 10,000 times, which gives an
// in-memory file that both benchmarks read into one reused target. The baseline walks an object
// table prepared by the fixture. OpenAndRead creates, initializes, reads and releases a
// SerializedFile in every iteration with nothing paused, so the cost of opening is spread over
// 10,000 object reads.
constexpr int kObjects = 10000;

struct Fixture
{
    dynamic_array<uint8_t> bytes{kMemTempAlloc};
    dynamic_array<SerializedFile::ObjectEntry> objects{kMemTempAlloc};
    GameObject* target = nullptr;

    Fixture()
    {
        // Registration comes first, then type initialization, and only then can Produce be asked
        // for a GameObject.
        RegisterAllClasses();
        TypeManager::Get().InitializeAllTypes();
        GameObject* source = static_cast<GameObject*>(
            Object::Produce(TypeOf<GameObject>(), 0, kMemBaseObject, kObjectCreateDefault));
        target = static_cast<GameObject*>(
            Object::Produce(TypeOf<GameObject>(), 0, kMemBaseObject, kObjectCreateDefault));
        SerializedFileWriter writer;
        for (int i = 1; i <= kObjects; ++i)
        {
            // Names differ in length and layers cycle through 0 to 31, so neighbouring records are
            // not identical: object 33 is a "Pickup" on layer 1, object 34 an "Enemy" on layer 2.
            source->SetName(i % 2 == 0 ? "Enemy" : "Pickup");
            source->SetLayer(i % 32);
            writer.AddObject(i, *source);
        }
        writer.Write(bytes);
        // Offsets are worked out once here, which keeps lookups out of the baseline's loop.
        ReadObjectTable(bytes, "bench.assets", objects);
    }
};

Fixture& GetFixture()
{
    static Fixture s_Fixture;
    return s_Fixture;
}

void ReadBaseline(benchmark::State& state)
{
    Fixture& fixture = GetFixture();
    for (auto _ : state)
    {
        ReadObjectsRaw(fixture.bytes, fixture.objects, *fixture.target);
        benchmark::DoNotOptimize(fixture.target);
    }
}

void OpenAndRead(benchmark::State& state)
{
    Fixture& fixture = GetFixture();
    for (auto _ : state)
    {
        SerializedFile* file = ZELTA_NEW(SerializedFile, kMemSerializedFile)();
        // The source receives a bare pointer and a size; the static fixture keeps the array alive
        // and unchanged throughout.
        file->InitializeRead(ZELTA_NEW(SerializedFileMemorySource, kMemSerializedFile)(
                                 fixture.bytes.data(), fixture.bytes.size(), "bench.assets"),
                             ResourceImageGroup(), kNoTransferInstructionFlags);
        // Path identifiers run from 1 because the fixture numbered its objects that way.
        for (int64_t pathID = 1; pathID <= kObjects; ++pathID)
            file->ReadObject(pathID, kObjectCreateDefault, true, nullptr, *fixture.target);
        // Each iteration gives up its file, so the next one parses header and metadata anew.
        file->Release();
        benchmark::DoNotOptimize(fixture.target);
    }
}
} // namespace

BENCHMARK(ReadBaseline)->Name("SerializedFileRead.Baseline");
BENCHMARK(OpenAndRead)->Name("SerializedFileRead.OpenAndRead10k");
