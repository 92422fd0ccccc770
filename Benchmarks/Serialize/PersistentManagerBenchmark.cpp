// Loading a 100k-object file completely through the persistent manager, with identifiers from a
// preallocated range and with identifiers from the remapper's maps, against the raw floor: the same
// bytes read object by object into one reused object, with no production, identity or integration.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include "Benchmarks/Serialize/BenchAsset.h"
#include "Benchmarks/Serialize/ObjectTableRead.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/TypeInfoManager.h"
#include "Runtime/BaseClasses/TypeRecords.h"
#include "Runtime/Registration/RegisterAllClasses.h"
#include "Runtime/Serialize/ObjectSerializeRedirect.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/SerializedFileWriter.h"
#include "Runtime/VirtualFileSystem/AsyncReadManager.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"

// One shared fixture serializes 100,000 BenchAsset objects once, into memory and into a file in a
// temporary folder. LoadBaseline decodes the in-memory bytes into the fixture's single target.
// LoadFile sets up a new persistent manager for each iteration, loads and integrates the file
// through it, then destroys the objects and the manager with the clock stopped. The fixture must
// be built before a manager is, since it registers the class, starts the file system and the async
// read manager, and supplies the folder.
IMPLEMENT_OBJECT_SERIALIZE(BenchAsset)

namespace
{
constexpr int kObjects = 100000;
const char kFileName[] = "level0";

struct Fixture
{
    ZeltaStr folder;
    dynamic_array<uint8_t> bytes{kMemBenchmark};
    dynamic_array<SerializedFile::ObjectEntry> objects{kMemBenchmark};
    BenchAsset* target = nullptr;

    Fixture()
    {
        RegisterBenchAsset();
        FileSystem::Start();
        InitializeAsyncReadManager();
        // mkdtemp overwrites the X characters in place, so the pattern has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/zelta-bench-persistent-XXXXXX";
        if (mkdtemp(pattern) != nullptr)
            folder = pattern;

        BenchAsset source(kMemBaseObject, kObjectCreateDefault);
        SerializedFileWriter writer;
        for (int i = 1; i <= kObjects; ++i)
        {
            // Only the value and the identifier change between entries: object 1 holds 1, object
            // 100000 holds 100000.
            source.m_Value = i;
            writer.AddObject(i, source);
        }
        writer.Write(bytes);
        writer.WriteToFile((folder + "/" + kFileName).c_str());
        ReadObjectTable(bytes, kFileName, objects);
        target = ZELTA_NEW(BenchAsset, kMemBaseObject)(kMemBaseObject, kObjectCreateDefault);
    }
};

Fixture& GetFixture()
{
    // Built on the first call, which both benchmarks make ahead of their timed loop, so writing
    // the file is not measured.
    static Fixture s_Fixture;
    return s_Fixture;
}

void LoadBaseline(benchmark::State& state)
{
    Fixture& fixture = GetFixture();
    for (auto _ : state)
    {
        ReadObjectsRaw(fixture.bytes, fixture.objects, *fixture.target);
        benchmark::DoNotOptimize(fixture.target->m_Value);
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
}

void LoadFile(benchmark::State& state, bool preallocate)
{
    Fixture& fixture = GetFixture();
    for (auto _ : state)
    {
        state.PauseTiming();
        InitPathNamePersistentManager(fixture.folder.c_str());
        PersistentManager& manager = GetPersistentManager();
        PersistentManager::LocalIDArray localIDs(kMemTempAlloc);
        PersistentManager::InstanceIDArray instanceIDs(kMemTempAlloc);
        state.ResumeTiming();

        // The file name is relative to the folder given to InitPathNamePersistentManager above.
        manager.LoadFileCompletelyThreaded(kFileName, localIDs, instanceIDs, -1, preallocate, nullptr);
        // Integration is timed together with the read, so the result covers the way from file to
        // integrated objects.
        manager.IntegrateAllThreadedObjects();

        state.PauseTiming();
        if (instanceIDs.size() != static_cast<size_t>(kObjects))
            state.SkipWithError("the file did not load completely");
        // An identifier with no live object yields null here and is skipped.
        for (int32_t id : instanceIDs)
        {
            if (Object* object = Object::IDToPointer(id))
                DestroySingleObject(object);
        }
        // The manager goes after its objects, and the next iteration's load cannot reuse
        // identities this one created.
        CleanupPersistentManager();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
}
} // namespace

BENCHMARK(LoadBaseline)->Name("PersistentLoad100k.Baseline")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LoadFile, Maps, false)
    ->Name("PersistentLoad100k.RemapperMaps")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LoadFile, Preallocated, true)
    ->Name("PersistentLoad100k.PreallocatedRange")
    ->Unit(benchmark::kMillisecond);
