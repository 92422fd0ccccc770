// zelta-inspect archive FILE: header, blocks and nodes of an archive.
// zelta-inspect extract FILE OUTDIR: writes every file of an archive below OUTDIR.
#include <cinttypes>
#include <cstdio>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveCodec.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveFileSource.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveStorageReader.h"
#include "Runtime/VirtualFileSystem/File.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Tools/Inspect/InspectCommands.h"

namespace
{
constexpr uint64_t kExtractPieceSize = 1024 * 1024;

ArchiveStorageReader* OpenArchive(const char* path)
{
    ArchiveStorageReader* reader = ZELTA_NEW(ArchiveStorageReader, kMemTools)();
    if (!reader->Initialize(ZELTA_NEW(ArchiveFileSource, kMemArchive)(path)))
    {
        std::fprintf(stderr, "zelta-inspect: '%s' is not a readable archive\n", path);
        reader->Release();
        return nullptr;
    }
    return reader;
}

int RunArchive(char** arguments)
{
    ArchiveStorageReader* reader = OpenArchive(arguments[0]);
    if (reader == nullptr)
        return 1;
    const ArchiveStorageHeader::Header& header = reader->GetHeader();
    std::printf("signature: %s\nversion: %u\nminimum player version: %s\nengine version: %s\n",
                header.signature.c_str(), header.version, header.minimumPlayerVersion.c_str(),
                header.engineVersion.c_str());
    std::printf("size: %" PRIu64 "\nblocks info: %u bytes stored, %u bytes plain, %s\nflags: 0x%x\n",
                header.size, header.compressedBlocksInfoSize, header.uncompressedBlocksInfoSize,
                GetArchiveCompressionName(header.GetBlocksInfoCompression()), header.flags);
    std::printf("data offset: %" PRIu64 "\nblocks: %zu\n", reader->GetDataOffset(),
                reader->GetBlocks().size());
    for (size_t i = 0; i < reader->GetBlocks().size(); ++i)
    {
        const StorageBlock& block = reader->GetBlocks()[i];
        std::printf("  block %zu: %u bytes, %u stored, %s %s\n", i, block.uncompressedSize,
                    block.compressedSize, GetArchiveCompressionName(block.GetCompression()),
                    block.IsStreamed() ? "stream" : "chunk");
    }
    std::printf("nodes: %zu\n", reader->GetNodes().size());
    for (const ArchiveNode& node : reader->GetNodes())
        std::printf("  %s: offset %" PRIu64 ", size %" PRIu64 ", flags 0x%x\n", node.path.c_str(),
                    node.offset, node.size, node.flags);
    reader->Release();
    return 0;
}

bool ExtractNode(ArchiveStorageReader& reader, const ArchiveNode& node, const ZeltaStr& target)
{
    File out;
    if (!out.Open(target.c_str(), kWritePermission))
    {
        std::fprintf(stderr, "zelta-inspect: cannot write '%s'\n", target.c_str());
        return false;
    }
    void* piece = ZELTA_MALLOC(kMemTools, kExtractPieceSize);
    bool ok = true;
    for (uint64_t done = 0; ok && done < node.size;)
    {
        const uint64_t want = node.size - done < kExtractPieceSize ? node.size - done : kExtractPieceSize;
        uint64_t got = 0;
        ok = reader.Read(node.offset + done, want, piece, &got) == kArchiveReaderOk && got == want &&
             out.Write(piece, got);
        done += got;
    }
    ZELTA_FREE(kMemTools, piece);
    if (!ok)
        std::fprintf(stderr, "zelta-inspect: failed to extract '%s'\n", node.path.c_str());
    return out.Close() && ok;
}

int RunExtract(char** arguments)
{
    ArchiveStorageReader* reader = OpenArchive(arguments[0]);
    if (reader == nullptr)
        return 1;
    const ZeltaStr outDirectory = GetFileSystem().ToAbsolute(arguments[1]);
    int result = 0;
    for (const ArchiveNode& node : reader->GetNodes())
    {
        // The path comes from the archive: it may only name something below OUTDIR.
        if (node.path.empty() || node.path[0] == '/' || HasParentPathNameComponent(node.path))
        {
            std::fprintf(stderr, "zelta-inspect: refusing node path '%s' outside the output folder\n",
                         node.path.c_str());
            result = 1;
            continue;
        }
        const ZeltaStr target = AppendPathName(outDirectory, node.path);
        if (node.flags & kArchiveNodeDirectory)
        {
            GetFileSystem().CreatePath(target.c_str());
            continue;
        }
        GetFileSystem().CreatePath(DeleteLastPathNameComponent(target).c_str());
        if (!ExtractNode(*reader, node, target))
            result = 1;
        else
            std::printf("%s\n", node.path.c_str());
    }
    reader->Release();
    return result;
}

const InspectCommandRegistration
    s_Archive({"archive", "FILE", "prints the header, blocks and nodes of an archive", 1, RunArchive});
const InspectCommandRegistration s_Extract({"extract", "FILE OUTDIR",
                                            "writes the files of an archive below OUTDIR", 2, RunExtract});
} // namespace
