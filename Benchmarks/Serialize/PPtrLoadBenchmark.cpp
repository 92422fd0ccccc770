// Dereferencing persistent pointers whose objects are not in memory. A miss (an identifier that no
// loaded object and no file holds) against the raw lookup of an absent key in the same kind of map; an
// on-demand load (the object is in a file the persistent manager knows, read when first used) against
// decoding the same object's bytes from memory into a reused object.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>
#include <vector>

#include "Benchmarks/Serialize/BenchAsset.h"
#include "Benchmarks/Serialize/ObjectTableRead.h"
#include "Runtime/BaseClasses/InstanceIDMap.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/VirtualFileSystem/AsyncReadManager.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"

namespace
{
constexpr int kObjects = 10000;
const char kFileName[] = "sharedassets0.assets";

struct Fixture
{
    ZeltaStr folder;
    dynamic_array<uint8_t> bytes{kMemBenchmark};
    dynamic_array<SerializedFile::ObjectEntry> objects{kMemBenchmark};
    std::vector<int32_t> missingIDs; // identifiers nothing holds
    BenchAsset* target = nullptr;

    Fixture()
    {
        RegisterBenchAsset();
        FileSystem::Start();
        InitializeAsyncReadManager();
        char pattern[] = "/tmp/zelta-bench-pptr-XXXXXX";
        if (mkdtemp(pattern) != nullptr)
            folder = pattern;
        WriteBenchAssetFile(kObjects, bytes);
        const ZeltaStr path = folder + "/" + kFileName;
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd >= 0)
        {
            benchmark::DoNotOptimize(write(fd, bytes.data(), bytes.size()));
            close(fd);
        }
        ReadObjectTable(bytes, kFileName, objects);
        target = ZELTA_NEW(BenchAsset, kMemBaseObject)(kMemBaseObject, kObjectCreateDefault);
        // Far above anything handed out, and distinct from each other.
        for (int i = 0; i < kObjects; ++i)
            missingIDs.push_back(0x3f000000 + 2 * i);
    }
};

Fixture& GetFixture()
{
    static Fixture s_Fixture;
    return s_Fixture;
}

// A persistent manager for one benchmark run (other benchmarks make their own), with the file's
// objects mapped to instance identifiers and none of them loaded.
struct Session
{
    std::vector<int32_t> fileIDs; // in file order

    explicit Session(const Fixture& fixture)
    {
        InitPathNamePersistentManager(fixture.folder.c_str());
        for (int i = 1; i <= kObjects; ++i)
            fileIDs.push_back(GetPersistentManager().GetInstanceIDFromPathAndFileID(kFileName, i));
    }
    ~Session()
    {
        for (int32_t id : fileIDs)
            UnloadObject(Object::IDToPointer(id));
        CleanupPersistentManager();
    }
};

void MissBaseline(benchmark::State& state)
{
    const Fixture& fixture = GetFixture();
    const Session session(fixture);
    // As many entries as the engine's identifier map holds now (other benchmarks of the same run
    // leave objects behind), so that both lookups search a table of the same size.
    InstanceIdToObjectPtrHashMap map(0x20000);
    map.set_empty_key(-1);
    map.set_deleted_key(-2);
    for (int32_t id : session.fileIDs)
        map.insert(std::make_pair(id, nullptr));
    for (int32_t id = 1; map.size() < Object::GetLoadedObjectCount(); id += 2)
        map.insert(std::make_pair(id, nullptr));
    size_t i = 0;
    for (auto _ : state)
    {
        auto found = map.find(fixture.missingIDs[i]);
        Object* object = found == map.end() ? nullptr : found->second;
        benchmark::DoNotOptimize(object);
        i = i + 1 == fixture.missingIDs.size() ? 0 : i + 1;
    }
}

void MissThroughPPtr(benchmark::State& state)
{
    const Fixture& fixture = GetFixture();
    const Session session(fixture);
    size_t i = 0;
    for (auto _ : state)
    {
        BenchAsset* object = PPtr<BenchAsset>(fixture.missingIDs[i]);
        benchmark::DoNotOptimize(object);
        i = i + 1 == fixture.missingIDs.size() ? 0 : i + 1;
    }
}

void OnDemandBaseline(benchmark::State& state)
{
    Fixture& fixture = GetFixture();
    for (auto _ : state)
    {
        ReadObjectsRaw(fixture.bytes, fixture.objects, *fixture.target);
        benchmark::DoNotOptimize(fixture.target->m_Value);
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
}

// Every object of the file loaded by its first dereference, then unloaded (untimed) so that the
// next round loads them again under the same identifiers.
void OnDemandThroughPPtr(benchmark::State& state)
{
    const Session session(GetFixture());
    std::vector<BenchAsset*> loaded(session.fileIDs.size());
    for (auto _ : state)
    {
        for (size_t i = 0; i < session.fileIDs.size(); ++i)
            loaded[i] = PPtr<BenchAsset>(session.fileIDs[i]);
        state.PauseTiming();
        bool complete = true;
        for (BenchAsset* object : loaded)
        {
            complete = complete && object != nullptr;
            UnloadObject(object);
        }
        state.ResumeTiming();
        if (!complete)
        {
            state.SkipWithError("an object did not load on demand");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
}
} // namespace

BENCHMARK(MissBaseline)->Name("PPtrMiss.Baseline");
BENCHMARK(MissThroughPPtr)->Name("PPtrMiss.PPtr");
BENCHMARK(OnDemandBaseline)->Name("PPtrOnDemandLoad10k.Baseline")->Unit(benchmark::kMillisecond);
BENCHMARK(OnDemandThroughPPtr)->Name("PPtrOnDemandLoad10k.PPtr")->Unit(benchmark::kMillisecond);
