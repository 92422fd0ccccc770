// zelta-inspect archive FILE: header, blocks and nodes of an archive.
#include "Tools/Inspect/InspectArchive.h"

#include <cinttypes>
#include <cstdio>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveCodec.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveFileSource.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveStorageReader.h"
#include "Tools/Common/ToolText.h"
#include "Tools/Inspect/InspectCommands.h"

// Opens an archive and prints what its reader parsed from it: the header fields first, then one
// line per block and one per node. The opener has external linkage because the extract command
// uses it too. On success the caller gets a reader that it must Release; on failure the reader is
// released here and only null comes back. The printing command is reached through the static
// registration at the end.
ArchiveStorageReader* OpenInspectedArchive(const char* path)
{
    ArchiveStorageReader* reader = ZELTA_NEW(ArchiveStorageReader, kMemTools)();
    if (!reader->Initialize(ZELTA_NEW(ArchiveFileSource, kMemArchive)(path)))
    {
        std::fprintf(stderr, "zelta-inspect: '%s' is not a readable archive\n", EscapeName(path).c_str());
        reader->Release();
        return nullptr;
    }
    return reader;
}

namespace
{

int RunArchive(char** arguments)
{
    ArchiveStorageReader* reader = OpenInspectedArchive(arguments[0]);
    if (reader == nullptr)
        return 1;
    // The header, blocks and nodes are all read through the reader, so it is released only after
    // the last node is printed.
    const ArchiveStorageHeader::Header& header = reader->GetHeader();
    // Text taken from the archive goes through EscapeName before printing; each temporary string
    // lives until the printf call ends, which keeps its c_str() valid.
    std::printf("signature: %s\nversion: %u\nminimum player version: %s\nengine version: %s\n",
                EscapeName(header.signature).c_str(), header.version,
                EscapeName(header.minimumPlayerVersion).c_str(), EscapeName(header.engineVersion).c_str());
    std::printf("size: %" PRIu64 "\nblocks info: %u bytes stored, %u bytes plain, %s\nflags: 0x%x\n",
                header.size, header.compressedBlocksInfoSize, header.uncompressedBlocksInfoSize,
                GetArchiveCompressionName(header.GetBlocksInfoCompression()), header.flags);
    std::printf("data offset: %" PRIu64 "\nblocks: %zu\n", reader->GetDataOffset(),
                reader->GetBlocks().size());
    for (size_t i = 0; i < reader->GetBlocks().size(); ++i)
    {
        const StorageBlock& block = reader->GetBlocks()[i];
        // The plain size comes first here, whereas the blocks info line above puts the stored size
        // first.
        std::printf("  block %zu: %u bytes, %u stored, %s %s\n", i, block.uncompressedSize,
                    block.compressedSize, GetArchiveCompressionName(block.GetCompression()),
                    block.IsStreamed() ? "stream" : "chunk");
    }
    std::printf("nodes: %zu\n", reader->GetNodes().size());
    for (const ArchiveNode& node : reader->GetNodes())
        std::printf("  %s: offset %" PRIu64 ", size %" PRIu64 ", flags 0x%x\n", EscapeName(node.path).c_str(),
                    node.offset, node.size, node.flags);
    reader->Release();
    return 0;
}

// The count 1 makes main demand exactly one argument, so RunArchive can use arguments[0]
// unchecked.
const InspectCommandRegistration
    s_Archive({"archive", "FILE", "prints the header, blocks and nodes of an archive", 1, RunArchive});
} // namespace
