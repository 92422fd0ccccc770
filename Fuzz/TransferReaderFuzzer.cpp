// Object data from files read by the streamed transfer reader in both byte orders, through memory
// blocks of an odd size: nothing may crash or read outside the input, counts from the data must not
// size anything beyond what the input can hold, and whatever was read must write and read back to
// the same value.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Core/ZeltaStr.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/SerializationCaching/MemoryCacheReader.h"
#include "Runtime/Serialize/SerializationCaching/MemoryCacheWriter.h"
#include "Runtime/Serialize/StreamingInfo.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"

namespace
{
void Check(bool condition)
{
    if (!condition)
        std::abort();
}

// Holds one field for each kind of transfer under test. Reading and writing share the one Transfer
// method, so the field order cannot differ between them.
struct Record
{
    bool flag = false;
    uint8_t small = 0;
    int16_t half = 0;
    Vector3f position;
    ZeltaStr name;
    std::vector<ZeltaStr> tags;
    dynamic_array<float> weights;
    std::map<int32_t, uint16_t> table;
    std::vector<PPtr<Object>> references;
    unsigned blobSize = 0;
    dynamic_array<uint8_t> blob;
    StreamingInfo streamed;
    double last = 0;

    static const char* GetTypeString() { return "Record"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(flag, "flag");
        transfer.Transfer(small, "small");
        transfer.Transfer(half, "half");
        transfer.Align();
        transfer.Transfer(position, "position");
        transfer.Transfer(name, "name");
        transfer.Transfer(tags, "tags");
        transfer.Transfer(weights, "weights");
        transfer.Transfer(table, "table");
        transfer.Transfer(references, "references");
        transfer.TransferTypeless(&blobSize, "blob");
        // When reading, blobSize has just come from the data, and the buffer must have that size
        // before its pointer is passed on. When writing, the blob already holds its bytes. Read
        // checks afterwards that the size did not exceed the input.
        if (transfer.IsReading())
            blob.resize_uninitialized(blobSize);
        transfer.TransferTypelessData(blobSize, blob.data());
        transfer.TransferResourceImage(kStreamedResourceImage, "streamed", streamed, nullptr, 0, 0, nullptr);
        transfer.Transfer(last, "last");
    }
};

// Returns whether the input held a complete record. Running out of data is expected here and only
// makes the result false; the bounds checks abort in either case.
template <bool kSwap>
bool Read(const dynamic_array<uint8_t>& bytes, CacheReaderBase& source, Record& record)
{
    StreamedBinaryRead<kSwap> transfer;
    CachedReader& reader = transfer.Init(kNoTransferInstructionFlags);
    reader.InitRead(source, 0, bytes.size());
    transfer.Transfer(record, "record");
    const bool damaged = reader.IsOutOfBounds();
    const size_t end = reader.End();
    // The limits below also apply to damaged input: 40 bytes may yield at most 10 tags, 10 weights
    // and 40 blob bytes.
    Check(end <= bytes.size());
    // Everything sized from the data fits in the data.
    Check(record.name.size() <= bytes.size() && record.tags.size() <= bytes.size() / 4 &&
          record.weights.size() <= bytes.size() / 4 && record.blob.size() <= bytes.size());
    return !damaged;
}

// Uses the same byte order for writing and reading. Weights are compared by count only, since
// arbitrary bytes can form a NaN, which is unequal even to itself.
template <bool kSwap>
void RoundTrip(const Record& record)
{
    // Transfer works on a non-const record, so the writer gets a copy and the original stays as
    // the reference.
    Record copy = record;
    dynamic_array<uint8_t> written;
    MemoryCacheWriter sink(written);
    StreamedBinaryWrite<kSwap> writer;
    writer.Init(kNoTransferInstructionFlags, BuildTargetSelection::InMemoryCopy()).InitWrite(sink);
    writer.Transfer(copy, "record");
    // Must come before the bytes are read back, as the cached writer finishes its output here.
    Check(writer.GetCachedWriter().CompleteWriting());

    MemoryCacheReader source(written);
    Record again;
    Check(Read<kSwap>(written, source, again));
    Check(again.flag == record.flag && again.small == record.small && again.half == record.half);
    Check(again.name == record.name && again.tags == record.tags && again.table == record.table);
    Check(again.weights.size() == record.weights.size() && again.blob.size() == record.blob.size());
    // The sizes are known to be equal by now, so one length serves both. The empty test keeps a
    // possibly null pointer away from memcmp.
    Check(again.blob.empty() || std::memcmp(again.blob.data(), record.blob.data(), record.blob.size()) == 0);
    Check(again.references.size() == record.references.size());
}

template <bool kSwap>
void Fuzz(const dynamic_array<uint8_t>& bytes, size_t blockSize)
{
    std::vector<uint8_t*> blocks;
    std::vector<std::vector<uint8_t>> storage;
    // Twenty bytes in blocks of 7 become 7, 7 and 6. Each block is its own allocation, so an
    // address sanitizer can notice a read past the end of a block.
    for (size_t at = 0; at < bytes.size(); at += blockSize)
        storage.emplace_back(bytes.begin() + at, bytes.begin() + std::min(at + blockSize, bytes.size()));
    for (std::vector<uint8_t>& block : storage)
        blocks.push_back(block.data());
    // The reader gets bare pointers, so storage and blocks must outlive it. The total size tells
    // how short the last block is.
    MemoryCacherReadBlocks source(blocks.data(), bytes.size(), blockSize);
    Record record;
    if (Read<kSwap>(bytes, source, record))
        RoundTrip<kSwap>(record);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    dynamic_array<uint8_t> bytes;
    bytes.assign(data, data + size);
    // With blocks of 7, a four-byte value at offset 4 has three bytes in one block and one in the
    // next, and an eight-byte value always crosses a boundary.
    Fuzz<false>(bytes, 7);
    Fuzz<true>(bytes, 7);
    // Reads the same bytes again from one contiguous buffer, without swapping.
    MemoryCacheReader memory(bytes);
    Record record;
    if (Read<false>(bytes, memory, record))
        RoundTrip<false>(record);
    return 0;
}
