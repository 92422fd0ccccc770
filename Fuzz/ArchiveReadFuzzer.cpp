// Reads of untrusted archives: every node is read whole, in pieces and backwards. A corrupt block must
// fail the read, never fault or deliver more than was asked.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "Fuzz/NodePathCheck.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveStorageReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ArchiveStorageReader* reader = ZELTA_NEW(ArchiveStorageReader, kMemFuzz)();
    if (!reader->Initialize(ZELTA_NEW(ArchiveMemorySource, kMemArchive)(data, size, "fuzz")))
    {
        reader->Release();
        return 0;
    }
    // Reads are bounded so that a tiny input claiming gigabytes of LZMA stream cannot stall the fuzzer.
    const uint64_t kMaxRead = 1 << 20;
    uint8_t* buffer = static_cast<uint8_t*>(ZELTA_MALLOC(kMemFuzz, kMaxRead));
    for (const ArchiveNode& node : reader->GetNodes())
    {
        if (NodePathCanClimb(node.path))
            std::abort();
        const uint64_t length = node.size < kMaxRead ? node.size : kMaxRead;
        uint64_t got = 0;
        reader->Read(node.offset, length, buffer, &got);
        if (got > length)
            std::abort();
        if (length > 2)
        {
            reader->Read(node.offset + length / 2, length - length / 2, buffer, &got);
            reader->Read(node.offset, length / 3, buffer, &got);
        }
    }
    uint64_t got = 0;
    reader->Read(reader->GetUncompressedSize(), 16, buffer, &got);
    if (got != 0)
        std::abort();
    ZELTA_FREE(kMemFuzz, buffer);
    reader->Release();
    return 0;
}
