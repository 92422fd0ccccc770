// Archive headers, blocks info and directories from untrusted bytes: parsing must refuse or accept
// without a fault, and what it accepts must be consistent.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "Fuzz/NodePathCheck.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveStorageHeader.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveStorageReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ArchiveMemorySource source(data, size, "fuzz");
    ArchiveStorageHeader::IsArchiveFile(source);
    ArchiveStorageHeader::Header header;
    BlocksInfo blocks;
    DirectoryInfo directory;
    ArchiveStorageHeader::ReadHeaderAndBlocksInfo(source, 0, header, blocks, directory);

    ArchiveStorageReader* reader = ZELTA_NEW(ArchiveStorageReader, kMemFuzz)();
    if (reader->Initialize(ZELTA_NEW(ArchiveMemorySource, kMemArchive)(data, size, "fuzz")))
    {
        for (const ArchiveNode& node : reader->GetNodes())
        {
            if (node.offset + node.size > reader->GetUncompressedSize() || NodePathCanClimb(node.path))
                std::abort();
        }
    }
    reader->Release();
    return 0;
}
