// Loading a 10k-object serialized file completely through the persistent manager, from a file on disk
// and from the same file inside an LZ4-compressed archive, against the raw floor: the file's bytes
// read from disk with pread and every object decoded into one reused object, with no production,
// identity, integration or file-system layers.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include "Benchmarks/Serialize/BenchAsset.h"
#include "Benchmarks/Serialize/ObjectTableRead.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveFileSystem.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveStorageCreator.h"
#include "Runtime/VirtualFileSystem/AsyncReadManager.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"

namespace
{
// The fixture puts the same serialized bytes into a temporary folder twice, as a plain file and
// inside an LZ4 archive that it mounts. LoadThroughManager serves both variants, and its flag
// selects only the path. Each of its iterations uses a new persistent manager and, with the clock
// stopped, destroys the loaded objects and that manager. The file system and the async read
// manager are started once by the fixture, before the archive handler is mounted and before a
// manager exists.
constexpr int kObjects = 10000;
const char kFileName[] = "level0";
const char kArchivePrefix[] = "benchload:";

struct Fixture
{
    ZeltaStr folder;
    ZeltaStr diskPath;
    ZeltaStr archivePath; // the file inside the mounted archive
    // Sizes the baseline's buffer and is the byte count its pread has to return.
    size_t fileSize = 0;
    dynamic_array<SerializedFile::ObjectEntry> objects{kMemBenchmark};
    BenchAsset* target = nullptr;
    ArchiveFileSystem* archives = nullptr;

    Fixture()
    {
        RegisterBenchAsset();
        FileSystem::Start();
        InitializeAsyncReadManager();
        char pattern[] = "/tmp/zelta-bench-load-XXXXXX";
        if (mkdtemp(pattern) != nullptr)
            folder = pattern;
        diskPath = folder + "/" + kFileName;

        dynamic_array<uint8_t> bytes(kMemBenchmark);
        // One array feeds the disk file, the archive and the object table, so all three variants
        // decode identical content.
        WriteBenchAssetFile(kObjects, bytes);
        fileSize = bytes.size();
        const int fd = open(diskPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd >= 0)
        {
            benchmark::DoNotOptimize(write(fd, bytes.data(), bytes.size()));
            close(fd);
        }

        const ZeltaStr archiveFile = folder + "/data.zelta3d";
        {
            // The inner scope destroys the creator before the archive is mounted below.
            ArchiveStorageCreator creator(archiveFile.c_str());
            // The block is opened before data is appended, and the whole serialized file goes in
            // as one piece.
            creator.BeginBlock(kCompressionLz4, 0);
            creator.AppendData(bytes.data(), bytes.size());
            ArchiveNode node;
            // The node spans all appended bytes, and its path is the name under which the file is
            // found after mounting.
            node.size = bytes.size();
            node.path = kFileName;
            node.flags = 0x4; // a serialized file
            creator.AddNode(node);
            uint64_t total = 0;
            creator.Finalize(&total);
        }
        archives = ZELTA_NEW(ArchiveFileSystem, kMemBenchmark)(kArchivePrefix);
        // The handler is attached to the file system first; the archive is then mounted into the
        // handler.
        GetFileSystem().MountHandler(archives);
        archives->MountArchive(archiveFile.c_str(), "");
        // Gives "benchload:/level0": the handler's prefix, a slash and the node's path.
        archivePath = ZeltaStr(kArchivePrefix) + "/" + kFileName;

        ReadObjectTable(bytes, kFileName, objects);
        target = ZELTA_NEW(BenchAsset, kMemBaseObject)(kMemBaseObject, kObjectCreateDefault);
    }
};

Fixture& GetFixture()
{
    static Fixture s_Fixture;
    return s_Fixture;
}

void LoadBaseline(benchmark::State& state)
{
    Fixture& fixture = GetFixture();
    // Allocated once outside the loop, so the baseline times open, pread, close and decoding, but
    // no buffer allocation.
    dynamic_array<uint8_t> bytes(fixture.fileSize, kMemBenchmark);
    for (auto _ : state)
    {
        // The fixture wrote this file moments earlier and every iteration reads it again, so the
        // data normally comes from the page cache and not from the device.
        const int fd = open(fixture.diskPath.c_str(), O_RDONLY | O_CLOEXEC);
        // A failed open is turned into -1, the value pread itself returns on error, so the one
        // comparison below covers a missing file, a read error and a short read.
        const ssize_t got = fd >= 0 ? pread(fd, bytes.data(), bytes.size(), 0) : -1;
        if (fd >= 0)
            close(fd);
        if (got != ssize_t(bytes.size()))
        {
            state.SkipWithError("could not read the file");
            break;
        }
        ReadObjectsRaw(bytes, fixture.objects, *fixture.target);
        benchmark::DoNotOptimize(fixture.target->m_Value);
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
}

// Through the persistent manager as a scene load does: read on the calling thread, then integrated.
void LoadThroughManager(benchmark::State& state, bool fromArchive)
{
    Fixture& fixture = GetFixture();
    // The plain name is resolved against the folder given to the manager, while the archive path
    // names its handler. The pointer stays valid because the static fixture's strings do not
    // change after construction.
    const char* path = fromArchive ? fixture.archivePath.c_str() : kFileName;
    for (auto _ : state)
    {
        state.PauseTiming();
        InitPathNamePersistentManager(fixture.folder.c_str());
        PersistentManager& manager = GetPersistentManager();
        PersistentManager::LocalIDArray localIDs(kMemTempAlloc);
        PersistentManager::InstanceIDArray instanceIDs(kMemTempAlloc);
        state.ResumeTiming();

        // Preallocation is on for both variants, so they differ only in where the bytes come from.
        manager.LoadFileCompletelyThreaded(path, localIDs, instanceIDs, -1, true, nullptr);
        manager.IntegrateAllThreadedObjects();

        state.PauseTiming();
        // Judged before the teardown but reported after it, so that a failed load still has its
        // objects and manager cleaned up before the loop is left.
        const bool complete = instanceIDs.size() == static_cast<size_t>(kObjects);
        for (int32_t id : instanceIDs)
        {
            // Identifiers that resolve to no live object are passed over.
            if (Object* object = Object::IDToPointer(id))
                DestroySingleObject(object);
        }
        CleanupPersistentManager();
        state.ResumeTiming();
        if (!complete)
        {
            state.SkipWithError("the file did not load completely");
            break;
        }
    }
    // One iteration handles the whole file, so 5 iterations count as 50,000 items.
    state.SetItemsProcessed(state.iterations() * kObjects);
}
} // namespace

BENCHMARK(LoadBaseline)->Name("SerializedFileLoad10k.Baseline")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LoadThroughManager, Disk, false)
    ->Name("SerializedFileLoad10k.FromDisk")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LoadThroughManager, Archive, true)
    ->Name("SerializedFileLoad10k.FromArchive")
    ->Unit(benchmark::kMillisecond);
