#pragma once
// The serialized-file benchmarks' shared pieces: the object table of a file held in memory, and the
// raw floor they measure against, every object's bytes read with the streamed reader straight from
// memory into one target.
#include <cstdint>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Serialize/SerializationCaching/MemoryCacheReader.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/SerializedFileMemorySource.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"

inline void ReadObjectTable(const dynamic_array<uint8_t>& bytes, const char* fileName,
                            dynamic_array<SerializedFile::ObjectEntry>& objects)
{
    SerializedFile* file = ZELTA_NEW(SerializedFile, kMemSerializedFile)();
    file->InitializeRead(
        ZELTA_NEW(SerializedFileMemorySource, kMemSerializedFile)(bytes.data(), bytes.size(), fileName),
        ResourceImageGroup(), kNoTransferInstructionFlags);
    objects.assign(file->GetObjects().begin(), file->GetObjects().end());
    file->Release();
}

inline void ReadObjectsRaw(const dynamic_array<uint8_t>& bytes,
                           const dynamic_array<SerializedFile::ObjectEntry>& objects, Object& target)
{
    MemoryCacheReader source(bytes);
    for (const SerializedFile::ObjectEntry& entry : objects)
    {
        StreamedBinaryRead<false> reader;
        reader.Init(kTransferFileLoad | kTransferPersistentIDs)
            .InitRead(source, entry.info.byteStart, entry.info.byteSize);
        target.VirtualRedirectTransfer(reader);
        reader.GetCachedReader().End();
    }
}
