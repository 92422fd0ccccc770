// Reading a page-cached 64 MB file in 64 KiB chunks: through File (entry lookup, accessor, disk
// handler, stdio stream) against raw pread on a descriptor.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Runtime/VirtualFileSystem/File.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"

namespace
{
// Both benchmarks walk the same scratch file from start to end, 1024 chunks per iteration, and
// check that exactly 64 MiB arrived. ScratchFile creates the file on first use and hands out its
// path afterwards. The baseline keeps one descriptor open across all iterations, while the File
// variant opens the file anew in each, so opening is part of its measured time.
const size_t kFileSize = 64u << 20;
const size_t kChunkSize = 64u << 10;

// One scratch file for the whole run, read once so that its pages are cached.
const std::string& ScratchFile()
{
    static const std::string path = []
    {
        char pattern[] = "/tmp/zelta-vfs-bench-XXXXXX";
        const int fd = mkstemp(pattern);
        std::vector<char> chunk(kChunkSize, 'z');
        // Testing the descriptor in the condition makes a failed mkstemp skip both loops.
        for (size_t written = 0; fd >= 0 && written < kFileSize; written += kChunkSize)
        {
            if (write(fd, chunk.data(), chunk.size()) != static_cast<ssize_t>(chunk.size()))
                break;
        }
        // pread takes an explicit offset, so reading back from the start needs no seek after the
        // writes.
        for (size_t offset = 0; fd >= 0 && offset < kFileSize; offset += kChunkSize)
        {
            if (pread(fd, chunk.data(), chunk.size(), static_cast<off_t>(offset)) <= 0)
                break;
        }
        if (fd >= 0)
            close(fd);
        std::atexit([] { unlink(ScratchFile().c_str()); });
        return std::string(pattern);
    }();
    return path;
}

void FileRead_Baseline(benchmark::State& state)
{
    const int fd = open(ScratchFile().c_str(), O_RDONLY);
    std::vector<char> buffer(kChunkSize);
    for (auto _ : state)
    {
        size_t total = 0;
        // A failed pread adds -1 converted to size_t, which wraps and lowers the total by one, so
        // the comparison below still detects it.
        for (size_t offset = 0; offset < kFileSize; offset += kChunkSize)
            total += static_cast<size_t>(pread(fd, buffer.data(), kChunkSize, static_cast<off_t>(offset)));
        benchmark::DoNotOptimize(total);
        if (total != kFileSize)
            state.SkipWithError("short read");
    }
    close(fd);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
}

void FileRead_File(benchmark::State& state)
{
    // Remembers whether this run started the file system, so that one already mounted by other
    // code is left running at the end.
    const bool started = !FileSystemIsMounted();
    if (started)
        FileSystem::Start();
    std::vector<char> buffer(kChunkSize);
    for (auto _ : state)
    {
        File file;
        if (!file.Open(ScratchFile().c_str(), kReadPermission, kFileBehaviourRegularFilesOnly))
        {
            state.SkipWithError("open failed");
            // Leaves the loop but not the function, so the shutdown below still takes place.
            break;
        }
        size_t total = 0;
        // A read of zero bytes ends the loop, whether from end of file or an early stop; the total
        // tells the two apart.
        while (const uint64_t read = file.Read(buffer.data(), kChunkSize))
            total += read;
        benchmark::DoNotOptimize(total);
        if (total != kFileSize)
            state.SkipWithError("short read");
    }
    if (started)
        FileSystem::Shutdown();
    // Counts 64 MiB per iteration, as the baseline does, so the two rates compare directly.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
}
} // namespace

BENCHMARK(FileRead_Baseline)->Name("VirtualFileSystem.FileRead.Baseline")->Unit(benchmark::kMillisecond);
BENCHMARK(FileRead_File)->Name("VirtualFileSystem.FileRead.File")->Unit(benchmark::kMillisecond);
