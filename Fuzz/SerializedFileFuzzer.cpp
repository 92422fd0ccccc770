// Whole serialized files: opened from memory, then every object's bytes read through its stored type
// tree by a walk, so that the header, metadata and tree checks all see damaged input. A file that
// opens must answer every query inside its own tables.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Serialize/SafeBinaryRead.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/SerializedFileMemorySource.h"
#include "Runtime/Serialize/TypeTree.h"

namespace
{
void Check(bool condition)
{
    if (!condition)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SerializedFile* file = ZELTA_NEW(SerializedFile, kMemSerializedFile)();
    auto* source = ZELTA_NEW(SerializedFileMemorySource, kMemSerializedFile)(data, size, "fuzz.assets");
    if (file->InitializeRead(source, ResourceImageGroup(), kNoTransferInstructionFlags) ==
        kSerializedFileReadOk)
    {
        int64_t previous = 0;
        for (size_t i = 0; i < file->GetObjects().size(); ++i)
        {
            const SerializedFile::ObjectEntry& entry = file->GetObjects()[i];
            Check(i == 0 || entry.pathID > previous);
            previous = entry.pathID;
            Check(entry.info.typeIndex < file->GetTypes().size());
            Check(entry.info.byteStart + entry.info.byteSize <= size);
            Check(file->IsAvailable(entry.pathID));
            int32_t classID = 0;
            LocalSerializedObjectIdentifier script;
            MemLabelId label;
            Check(file->GetProduceData(entry.pathID, classID, script, label));
            const TypeTree* tree = file->GetTypeTree(entry.pathID);
            if (tree != nullptr && !tree->Root().IsNull())
            {
                SafeBinaryRead walker;
                walker.Init(tree->Root(), *source, entry.info.byteStart, entry.info.byteSize,
                            file->IsBigEndian() ? kTransferSwapEndian : kNoTransferInstructionFlags);
                size_t position = entry.info.byteStart;
                walker.Walk(tree->Root(), position);
            }
        }
        for (const SerializedFile::Type& type : file->GetTypes())
            Check(type.scriptTypeIndex < int(file->GetScriptTypes().size()));
    }
    file->Release();
    return 0;
}
