// Archive reads through the archive file system against the raw codec or pread over the same bytes:
// LZ4 chunk blocks, an LZMA stream block and plain blocks, each read whole from start to end.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <lz4.h>
#include <lzma.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveCodec.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveFileSource.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveFileSystem.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveStorageCreator.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveStorageReader.h"
#include "Runtime/VirtualFileSystem/File.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"

namespace
{
// Every total size is a whole multiple of kReadSize, so the read loops end on a full piece: 4 MiB
// takes 32 reads of 128 KiB and 1 MiB takes 8.
constexpr size_t kDataSize = 4 * 1024 * 1024;
constexpr size_t kLzmaDataSize = 1024 * 1024;
constexpr uint32_t kChunkSize = 128 * 1024;
constexpr size_t kReadSize = 128 * 1024;

// What a baseline needs to read an archive without the file system: the path, where the stored
// bytes begin and how they are split into blocks. The size is the uncompressed content size.
struct BenchArchive
{
    std::string path;
    uint64_t dataOffset = 0;
    StorageBlockList blocks;
    size_t size = 0;
};

// Text-like content that compresses about as well as serialized data does.
std::vector<uint8_t> MakeContent(size_t size)
{
    std::vector<uint8_t> out(size);
    uint32_t state = 99;
    const char* words[] = {"m_GameObject", "m_LocalPosition", "m_Component", "\x01\x00\x00\x00", "m_Name"};
    for (size_t i = 0; i < size;)
    {
        // A linear congruential step that wraps modulo 2^32. The seed is fixed, so each run
        // compresses and reads the same bytes.
        state = state * 1664525u + 1013904223u;
        const char* word = words[state >> 29 & 3];
        for (const char* c = word; *c && i < size; ++c)
            out[i++] = uint8_t(*c);
        // A pseudo-random byte after each word breaks up the repeats. The check is needed because
        // the word may just have filled the buffer.
        if (i < size)
            out[i++] = uint8_t(state >> 24);
    }
    return out;
}

// Owns the three archives and the file system they are mounted in. The constructor mounts
// fileSystem before the first Write, because Write mounts its archive there, and the destructor
// undoes the steps in reverse.
struct Setup
{
    std::string directory;
    BenchArchive lz4, lzma, plain;
    ArchiveFileSystem* fileSystem = nullptr;

    // Writes one archive, reads its layout back for the baselines and mounts it. The node is named
    // after the file, so "lz4" is later opened as "bench:/lz4".
    BenchArchive Write(const char* name, CompressionType compression, bool streamed, size_t size)
    {
        BenchArchive archive;
        archive.path = directory + "/" + name;
        archive.size = size;
        const std::vector<uint8_t> content = MakeContent(size);
        ArchiveStorageCreator creator(archive.path.c_str());
        // A streamed archive is expected to hold one block, since the LZMA baseline decodes
        // blocks[0] only. The other kind is cut into chunks of kChunkSize, and its baseline walks
        // the whole block list.
        if (streamed)
            creator.BeginStreamBlock(compression, 6);
        else
            creator.BeginBlock(compression, 0, kChunkSize);
        creator.AppendData(content.data(), content.size());
        ArchiveNode node;
        node.size = size;
        node.path = name;
        creator.AddNode(node);
        uint64_t total = 0;
        creator.Finalize(&total);
        // The finished file is opened again because the baselines need the offset and block list
        // as stored. Both are taken before the reader is released.
        ArchiveStorageReader* reader = ZELTA_NEW(ArchiveStorageReader, kMemBenchmark)();
        if (reader->Initialize(ZELTA_NEW(ArchiveFileSource, kMemArchive)(archive.path.c_str())))
        {
            archive.dataOffset = reader->GetDataOffset();
            archive.blocks = reader->GetBlocks();
        }
        reader->Release();
        fileSystem->MountArchive(archive.path.c_str(), "");
        return archive;
    }

    Setup()
    {
        FileSystem::Start();
        std::string pattern =
            (std::filesystem::temp_directory_path() / "zelta-archive-bench-XXXXXX").string();
        // mkdtemp overwrites the trailing X characters in place, so it is given the string's
        // writable buffer and not c_str().
        directory = mkdtemp(pattern.data());
        fileSystem = ZELTA_NEW(ArchiveFileSystem, kMemBenchmark)("bench:");
        GetFileSystem().MountHandler(fileSystem);
        lz4 = Write("lz4", kCompressionLz4, false, kDataSize);
        lzma = Write("lzma", kCompressionLzma, true, kLzmaDataSize);
        plain = Write("plain", kCompressionNone, false, kDataSize);
    }
    // Runs at process exit, as the only Setup is a function-local static. The handler is unmounted
    // before it is deleted, and FileSystem::Shutdown comes last because the unmounting still goes
    // through GetFileSystem.
    ~Setup()
    {
        GetFileSystem().UnmountHandler(fileSystem);
        ZELTA_DELETE(fileSystem, kMemBenchmark);
        // The error_code overload reports a failed removal through the argument, so it does not
        // throw out of the destructor.
        std::error_code error;
        std::filesystem::remove_all(directory, error);
        FileSystem::Shutdown();
    }
};

Setup& GetSetup()
{
    // Built on the first call and shared by all archive benchmarks. Each caller asks for it before
    // its timed loop, so writing and compressing the archives is never measured.
    static Setup setup;
    return setup;
}

// The archive file system's way: open the node by path and read it in pieces.
void ReadThroughFileSystem(benchmark::State& state, const char* name, size_t size)
{
    // Called for its side effect: "bench:" must be mounted before the first Open.
    GetSetup();
    std::vector<uint8_t> buffer(kReadSize);
    const std::string path = std::string("bench:/") + name;
    for (auto _ : state)
    {
        File file;
        file.Open(path.c_str(), kReadPermission);
        uint64_t total = 0;
        for (uint64_t offset = 0; offset < size; offset += kReadSize)
            total += file.Read(offset, buffer.data(), kReadSize);
        file.Close();
        benchmark::DoNotOptimize(total);
        benchmark::DoNotOptimize(buffer.data());
    }
    // Throughput counts uncompressed bytes here and in the baselines, so the figures of a group
    // compare directly.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
}

// Reads and decodes one block at a time into the same output buffer, so only the pread and the
// codec are timed.
void Lz4Chunks_Baseline(benchmark::State& state)
{
    const BenchArchive& archive = GetSetup().lz4;
    const int fd = open(archive.path.c_str(), O_RDONLY);
    // Sized for the worst case LZ4 can produce from a chunk: 131072 + 131072 / 255 + 16 = 131602
    // bytes. A chunk stored raw fits as well.
    std::vector<char> input(LZ4_compressBound(kChunkSize));
    std::vector<char> output(kChunkSize);
    for (auto _ : state)
    {
        uint64_t position = archive.dataOffset;
        for (const StorageBlock& block : archive.blocks)
        {
            ssize_t got = pread(fd, input.data(), block.compressedSize, off_t(position));
            benchmark::DoNotOptimize(got);
            // The compression is checked per block, because a chunk may be stored raw and LZ4
            // could not decode it.
            if (block.GetCompression() == kCompressionNone)
                std::copy(input.begin(), input.begin() + block.compressedSize, output.begin());
            else
                LZ4_decompress_safe(input.data(), output.data(), int(block.compressedSize),
                                    int(block.uncompressedSize));
            // Blocks lie back to back in the file, so the position moves by the stored size and
            // not by the uncompressed one.
            position += block.compressedSize;
            benchmark::DoNotOptimize(output.data());
        }
    }
    close(fd);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(archive.size));
}

// The name and size must match the Write call in Setup: the read loop runs up to this size and
// does not ask the node for its own.
void Lz4Chunks_ArchiveFileSystem(benchmark::State& state)
{
    ReadThroughFileSystem(state, "lz4", kDataSize);
}

void LzmaStream_Baseline(benchmark::State& state)
{
    const BenchArchive& archive = GetSetup().lzma;
    const StorageBlock& block = archive.blocks[0];
    const int fd = open(archive.path.c_str(), O_RDONLY);
    std::vector<uint8_t> input(block.compressedSize);
    std::vector<uint8_t> output(block.uncompressedSize);
    for (auto _ : state)
    {
        ssize_t got = pread(fd, input.data(), input.size(), off_t(archive.dataOffset));
        benchmark::DoNotOptimize(got);
        // The block starts with kLzmaPropertiesSize bytes of coder properties, and the raw LZMA1
        // data follows. LZMA_VLI_UNKNOWN ends the filter list.
        lzma_filter filters[2] = {{LZMA_FILTER_LZMA1, nullptr}, {LZMA_VLI_UNKNOWN, nullptr}};
        lzma_properties_decode(&filters[0], nullptr, input.data(), kLzmaPropertiesSize);
        lzma_stream stream = LZMA_STREAM_INIT;
        const lzma_ret started = lzma_raw_decoder(&stream, filters);
        // With a null allocator liblzma allocates the options with malloc, so free releases them.
        // They are not needed once the decoder is set up.
        free(filters[0].options);
        stream.next_in = input.data() + kLzmaPropertiesSize;
        stream.avail_in = input.size() - kLzmaPropertiesSize;
        stream.next_out = output.data();
        stream.avail_out = output.size();
        const lzma_ret decoded = started == LZMA_OK ? lzma_code(&stream, LZMA_RUN) : started;
        lzma_end(&stream);
        // LZMA_OK is accepted too, because a raw stream need not carry an end marker. A completely
        // filled output buffer is what proves success.
        if ((decoded != LZMA_OK && decoded != LZMA_STREAM_END) || stream.avail_out != 0)
        {
            state.SkipWithError("raw LZMA decoding failed");
            break;
        }
        benchmark::DoNotOptimize(output.data());
    }
    close(fd);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(archive.size));
}

void LzmaStream_ArchiveFileSystem(benchmark::State& state)
{
    ReadThroughFileSystem(state, "lzma", kLzmaDataSize);
}

// Blocks stored without compression are one contiguous run from dataOffset, so the block list can
// be ignored.
void Plain_Baseline(benchmark::State& state)
{
    const BenchArchive& archive = GetSetup().plain;
    const int fd = open(archive.path.c_str(), O_RDONLY);
    std::vector<uint8_t> buffer(kReadSize);
    for (auto _ : state)
    {
        for (uint64_t offset = 0; offset < archive.size; offset += kReadSize)
        {
            ssize_t got = pread(fd, buffer.data(), kReadSize, off_t(archive.dataOffset + offset));
            benchmark::DoNotOptimize(got);
        }
        benchmark::DoNotOptimize(buffer.data());
    }
    close(fd);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(archive.size));
}

void Plain_ArchiveFileSystem(benchmark::State& state)
{
    ReadThroughFileSystem(state, "plain", kDataSize);
}
} // namespace

// The reporter splits a name at its last dot: the group here is "Archive.Lz4Chunks" and the
// variant "Baseline". Both names of a pair must agree up to that dot to get a ratio.
BENCHMARK(Lz4Chunks_Baseline)->Name("Archive.Lz4Chunks.Baseline");
BENCHMARK(Lz4Chunks_ArchiveFileSystem)->Name("Archive.Lz4Chunks.ArchiveFileSystem");
// Both LZMA variants need the same unit, as the reporter divides times already converted to it.
BENCHMARK(LzmaStream_Baseline)->Name("Archive.LzmaStream.Baseline")->Unit(benchmark::kMillisecond);
BENCHMARK(LzmaStream_ArchiveFileSystem)
    ->Name("Archive.LzmaStream.ArchiveFileSystem")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(Plain_Baseline)->Name("Archive.Plain.Baseline");
BENCHMARK(Plain_ArchiveFileSystem)->Name("Archive.Plain.ArchiveFileSystem");
