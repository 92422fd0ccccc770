/*
 * Turns objects into bytes and back with the streamed binary transfers over in-memory caches.
 * CopySerialized chains the steps: check that types and layouts agree, write the source to a
 * temporary array, read that into the destination, then complete the load with a consistency check
 * and wake-up. Any failed step ends the copy, so the destination is woken only after a successful
 * read.
 */
#include "Runtime/Serialize/ObjectBytes.h"

#include <atomic>
#include <cstring>

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/SerializationCaching/MemoryCacheReader.h"
#include "Runtime/Serialize/SerializationCaching/MemoryCacheWriter.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"

namespace
{
// Atomic, so that the test can be installed on one thread while another is copying.
std::atomic<PerObjectLayoutCompatibleFunction> s_LayoutCompatible{nullptr};
}

bool WriteObjectToVector(Object& object, dynamic_array<uint8_t>& bytes, TransferInstructionFlags flags)
{
    bytes.clear();
    MemoryCacheWriter sink(bytes);
    StreamedBinaryWrite<false> transfer;
    CachedWriter& writer = transfer.Init(flags, BuildTargetSelection::InMemoryCopy());
    writer.InitWrite(sink);
    object.VirtualRedirectTransfer(transfer);
    const size_t position = writer.GetPosition();
    const bool completed = writer.CompleteWriting();
    // The writer's position is taken before completion and must equal the bytes that reached the
    // array; a difference means that output was lost or added.
    if (!completed || position != bytes.size())
    {
        ErrorString("Error while writing serialized data.");
        return false;
    }
    return true;
}

bool ReadObjectFromVector(Object& object, const dynamic_array<uint8_t>& bytes, TransferInstructionFlags flags)
{
    MemoryCacheReader source(bytes);
    StreamedBinaryRead<false> transfer;
    CachedReader& reader = transfer.Init(flags);
    reader.InitRead(source, 0, bytes.size());
    object.VirtualRedirectTransfer(transfer);
    const bool damaged = reader.IsOutOfBounds();
    const size_t end = reader.End();
    // The data has been transferred into the object by now, so false does not mean that the object
    // is unchanged.
    if (damaged || end > bytes.size())
    {
        ErrorString("Error while reading serialized data.");
        return false;
    }
    return true;
}

void CompletedReadObjectFromVector(Object& object)
{
    object.CheckConsistency();
    object.AwakeFromLoad(kAwakeDefault);
}

void SetPerObjectLayoutCompatibleFunction(PerObjectLayoutCompatibleFunction function)
{
    s_LayoutCompatible.store(function);
}

bool CopySerialized(Object& source, Object& destination)
{
    // Compares type records by address, so a base class and its derived class do not match.
    if (source.GetType() != destination.GetType())
    {
        ErrorString("Source and Destination Types do not match");
        return false;
    }
    if (source.GetNeedsPerObjectTypeTree())
    {
        PerObjectLayoutCompatibleFunction compatible = s_LayoutCompatible.load();
        if (compatible == nullptr || !compatible(source, destination))
        {
            ErrorString("Source and Destination Types do not match");
            return false;
        }
    }
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    if (!WriteObjectToVector(source, bytes, kTransferForCopy))
        return false;
    if (!ReadObjectFromVector(destination, bytes, kTransferForCopy))
        return false;
    CompletedReadObjectFromVector(destination);
    return true;
}

bool CopySerializedIfDifferent(Object& source, Object& destination)
{
    dynamic_array<uint8_t> sourceBytes(kMemTempAlloc);
    dynamic_array<uint8_t> destinationBytes(kMemTempAlloc);
    WriteObjectToVector(source, sourceBytes, kTransferForCopy);
    WriteObjectToVector(destination, destinationBytes, kTransferForCopy);
    if (sourceBytes.size() == destinationBytes.size() &&
        (sourceBytes.empty() ||
         std::memcmp(sourceBytes.data(), destinationBytes.data(), sourceBytes.size()) == 0))
        return false;
    return CopySerialized(source, destination);
}
