// The streamed reader against raw copies: a large float array (bulk path), many small records
// (per-field path) and sequential file reads through the block cache.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/SerializationCaching/FileCacherRead.h"
#include "Runtime/Serialize/SerializationCaching/MemoryCacheReader.h"
#include "Runtime/Serialize/SerializationCaching/MemoryCacheWriter.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"
#include "Runtime/VirtualFileSystem/AsyncReadManager.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"

namespace
{
// Three pairs of benchmarks set a hand-written loop or copy against the reader classes. Encode and
// Decode are the two halves of an in-memory round trip; the float and record inputs are encoded
// once, on first use, and kept in function-local statics. The file pair shares a scratch file from
// CachedFilePath, which also starts the file system and the async read manager, so it must be
// called before a FileCacherRead is made. Destination vectors are sized outside the loops.
constexpr size_t kFloatCount = 64 * 1024 * 1024 / sizeof(float);
constexpr size_t kRecordCount = 1000000;

struct SmallRecord
{
    int32_t id = 0;
    Vector3f position;
    uint8_t flag = 0;
    uint8_t kind = 0;
    float weight = 0;

    static const char* GetTypeString() { return "SmallRecord"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(id, "id");
        transfer.Transfer(position, "position");
        transfer.Transfer(flag, "flag");
        transfer.Transfer(kind, "kind");
        // The fields so far take 4 + 12 + 1 + 1 = 18 bytes. Padding to 20 puts the weight on a
        // four-byte boundary and makes each record 24 bytes, the stride that SmallRecordsBaseline
        // hard-codes.
        transfer.Align();
        transfer.Transfer(weight, "weight");
    }
};

// Writes one value through the streamed writer into a new array. Decode must use the same flags
// and template argument, because the bytes carry no description of their layout.
template <class T>
dynamic_array<uint8_t> Encode(T& value)
{
    dynamic_array<uint8_t> bytes;
    MemoryCacheWriter sink(bytes);
    StreamedBinaryWrite<false> transfer;
    transfer.Init(kNoTransferInstructionFlags, BuildTargetSelection::InMemoryCopy()).InitWrite(sink);
    transfer.Transfer(value, "value");
    // Completes the cached output; it has to happen before the array is returned.
    transfer.GetCachedWriter().CompleteWriting();
    return bytes;
}

// Mirror of Encode: opens the whole array as the readable window, fills value and ends the reader.
// The value is overwritten, so a caller can pass the same object on each iteration.
template <class T>
void Decode(const dynamic_array<uint8_t>& bytes, T& value)
{
    MemoryCacheReader source(bytes);
    StreamedBinaryRead<false> transfer;
    transfer.Init(kNoTransferInstructionFlags).InitRead(source, 0, bytes.size());
    transfer.Transfer(value, "value");
    transfer.GetCachedReader().End();
}

const dynamic_array<uint8_t>& FloatBytes()
{
    // The lambda runs once, on the first call. The source vector is released when it returns, and
    // only the encoded copy stays in memory.
    static const dynamic_array<uint8_t> s_Bytes = []
    {
        std::vector<float> values(kFloatCount);
        // The largest index is 16,777,215, and a float holds integers up to 16,777,216 exactly, so
        // all values are distinct.
        for (size_t i = 0; i < kFloatCount; ++i)
            values[i] = float(i);
        return Encode(values);
    }();
    return s_Bytes;
}

void FloatArrayBaseline(benchmark::State& state)
{
    const dynamic_array<uint8_t>& bytes = FloatBytes();
    std::vector<float> values(kFloatCount);
    for (auto _ : state)
    {
        // An encoded vector begins with a four-byte element count, which the raw copy steps over.
        std::memcpy(values.data(), bytes.data() + 4, kFloatCount * sizeof(float));
        benchmark::DoNotOptimize(values.data());
    }
    // The size includes the four count bytes; both float benchmarks use the same figure, so their
    // rates compare directly.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

void FloatArrayStreamedBinaryRead(benchmark::State& state)
{
    const dynamic_array<uint8_t>& bytes = FloatBytes();
    // The destination keeps its size between runs, as the baseline's does: what is measured is the
    // reader, not the allocator.
    std::vector<float> values(kFloatCount);
    for (auto _ : state)
    {
        Decode(bytes, values);
        benchmark::DoNotOptimize(values.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

const dynamic_array<uint8_t>& RecordBytes()
{
    static const dynamic_array<uint8_t> s_Bytes = []
    {
        std::vector<SmallRecord> records(kRecordCount);
        for (size_t i = 0; i < kRecordCount; ++i)
        {
            records[i].id = int32_t(i);
            records[i].position = Vector3f(float(i), 1, 2);
            records[i].flag = uint8_t(i & 1);
            records[i].kind = uint8_t(i % 7);
            records[i].weight = 0.5f;
        }
        return Encode(records);
    }();
    return s_Bytes;
}

// The hand-written floor: the same layout decoded by bumping a pointer.
void SmallRecordsBaseline(benchmark::State& state)
{
    const dynamic_array<uint8_t>& bytes = RecordBytes();
    std::vector<SmallRecord> records(kRecordCount);
    for (auto _ : state)
    {
        const uint8_t* p = bytes.data();
        int32_t count;
        // The element count comes first. memcpy reads it without assuming alignment, as it does
        // for the fields below.
        std::memcpy(&count, p, 4);
        p += 4;
        for (int32_t i = 0; i < count; ++i)
        {
            // The destination already has kRecordCount elements, the count that RecordBytes
            // encoded, so the index stays within it.
            SmallRecord& r = records[size_t(i)];
            std::memcpy(&r.id, p, 4);
            std::memcpy(&r.position.x, p + 4, 4);
            std::memcpy(&r.position.y, p + 8, 4);
            std::memcpy(&r.position.z, p + 12, 4);
            r.flag = p[16];
            r.kind = p[17];
            // Bytes 18 and 19 are padding from Align, which is why the weight sits at 20. Record i
            // starts at 4 + 24 * i, so record 2 starts at byte 52.
            std::memcpy(&r.weight, p + 20, 4);
            p += 24;
        }
        benchmark::DoNotOptimize(records.data());
    }
}

void SmallRecordsStreamedBinaryRead(benchmark::State& state)
{
    const dynamic_array<uint8_t>& bytes = RecordBytes();
    std::vector<SmallRecord> records(kRecordCount);
    for (auto _ : state)
    {
        Decode(bytes, records);
        benchmark::DoNotOptimize(records.data());
    }
}

constexpr size_t kFileBytes = 16 * 1024 * 1024;
// At 16 bytes a field, one pass over the file makes 1,048,576 small reads, so the cost per call
// dominates.
constexpr size_t kFieldBytes = 16;

const char* CachedFilePath()
{
    static const char* s_Path = []
    {
        FileSystem::Start();
        InitializeAsyncReadManager();
        // Static because its address is returned and used for the rest of the run; mkstemp
        // replaces the X characters in place.
        static char name[] = "/tmp/zelta-transfer-benchmark-XXXXXX";
        const int fd = mkstemp(name);
        // The content is arbitrary, since both readers copy the fields without interpreting them.
        std::vector<uint8_t> bytes(kFileBytes, 0x5A);
        if (write(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size()))
            std::perror("benchmark file");
        close(fd);
        return name;
    }();
    return s_Path;
}

// The floor: the same 7168-byte blocks read in order with pread, then consumed field by field.
void FileReadBaseline(benchmark::State& state)
{
    const int fd = open(CachedFilePath(), O_RDONLY);
    std::vector<uint8_t> block(FileCacherRead::kSerializedFileCacheSize);
    uint8_t field[kFieldBytes];
    for (auto _ : state)
    {
        // 16 MiB is not a multiple of 7168: after 2340 full blocks, 4096 bytes remain, so the last
        // pread returns less than a block.
        for (size_t at = 0; at < kFileBytes; at += block.size())
        {
            const ssize_t read = pread(fd, block.data(), block.size(), off_t(at));
            // Bounded by what pread returned and not by the block size: 448 fields in a full
            // block, 256 in the last. A result of -1 runs the loop zero times.
            for (ssize_t offset = 0; offset + ssize_t(kFieldBytes) <= read; offset += kFieldBytes)
            {
                std::memcpy(field, block.data() + offset, kFieldBytes);
                benchmark::DoNotOptimize(field);
            }
        }
    }
    close(fd);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kFileBytes));
}

void FileReadFileCacherRead(benchmark::State& state)
{
    const char* path = CachedFilePath();
    uint8_t field[kFieldBytes];
    for (auto _ : state)
    {
        // Constructed in every iteration, so each pass starts without blocks cached by the
        // previous one, and the setup is part of the time.
        FileCacherRead source(kMemSerialization, path, FileCacherRead::kSerializedFileCacheSize);
        CachedReader reader;
        reader.InitRead(source, 0, kFileBytes);
        // The file size is a multiple of 16, so these reads consume the reader's window exactly.
        for (size_t at = 0; at + kFieldBytes <= kFileBytes; at += kFieldBytes)
        {
            reader.Read(field, kFieldBytes);
            benchmark::DoNotOptimize(field);
        }
        // The reader is ended while its source is still alive; being declared after the source, it
        // is also destroyed first.
        reader.End();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kFileBytes));
}
} // namespace

BENCHMARK(FloatArrayBaseline)->Name("FloatArray64MB.Baseline")->Unit(benchmark::kMillisecond);
BENCHMARK(FloatArrayStreamedBinaryRead)
    ->Name("FloatArray64MB.StreamedBinaryRead")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(SmallRecordsBaseline)->Name("SmallRecords1M.Baseline")->Unit(benchmark::kMillisecond);
BENCHMARK(SmallRecordsStreamedBinaryRead)
    ->Name("SmallRecords1M.StreamedBinaryRead")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(FileReadBaseline)->Name("FileRead16MB.Baseline")->Unit(benchmark::kMillisecond);
BENCHMARK(FileReadFileCacherRead)->Name("FileRead16MB.FileCacherRead")->Unit(benchmark::kMillisecond);
