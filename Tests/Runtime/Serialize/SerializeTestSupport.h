/*
 * Turns single values into bytes and back, entirely in memory. WriteValue runs a value through a
 * streamed write into a byte array, and ReadValue runs the matching read over such bytes and
 * reports where the reader ended and whether it went out of bounds. Both sides need the same kSwap
 * and flags for a value to come back unchanged.
 */
#pragma once
// Writing values to bytes and reading them back with the streamed transfer functions.
#include <cstdint>
#include <vector>

#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Serialize/SerializationCaching/MemoryCacheReader.h"
#include "Runtime/Serialize/SerializationCaching/MemoryCacheWriter.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"

using Bytes = std::vector<uint8_t>;

inline Bytes ToBytes(const dynamic_array<uint8_t>& data)
{
    return Bytes(data.begin(), data.end());
}

inline dynamic_array<uint8_t> ToArray(const Bytes& bytes)
{
    dynamic_array<uint8_t> data;
    data.assign(bytes.data(), bytes.data() + bytes.size());
    return data;
}

// Writes `value` as one field.
template <bool kSwap, class T>
Bytes WriteValue(T& value, TransferInstructionFlags flags = kNoTransferInstructionFlags)
{
    dynamic_array<uint8_t> data;
    MemoryCacheWriter sink(data);
    StreamedBinaryWrite<kSwap> transfer;
    transfer.Init(flags, BuildTargetSelection::InMemoryCopy()).InitWrite(sink);
    transfer.Transfer(value, "value");
    // The writer is cached, so the array can be trusted to hold every byte only after this call;
    // it has to come before the copy.
    transfer.GetCachedWriter().CompleteWriting();
    return ToBytes(data);
}

struct ReadResult
{
    size_t end = 0;
    bool outOfBounds = false;
};

// Reads `value` as one field from all of `bytes`.
template <bool kSwap, class T>
ReadResult ReadValue(const Bytes& bytes, T& value,
                     TransferInstructionFlags flags = kNoTransferInstructionFlags)
{
    // The reader works on this array through the source, so it is declared first and outlives
    // both.
    dynamic_array<uint8_t> data = ToArray(bytes);
    MemoryCacheReader source(data);
    StreamedBinaryRead<kSwap> transfer;
    CachedReader& reader = transfer.Init(flags);
    reader.InitRead(source, 0, data.size());
    transfer.Transfer(value, "value");
    ReadResult result;
    result.outOfBounds = reader.IsOutOfBounds();
    result.end = reader.End();
    return result;
}
