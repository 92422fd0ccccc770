// zelta-pack OUTFILE [--compression lz4|lz4hc|lzma|none] [--block-size N] FILES...
// Packs files (and the contents of folders) into an archive of chunk blocks. A file given by itself is
// stored under its name; the files of a folder under their path below that folder.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveStorageCreator.h"
#include "Runtime/VirtualFileSystem/File.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Runtime/VirtualFileSystem/FileSystemEntry.h"

namespace
{
// Inputs above this size get progress lines on stderr.
constexpr uint64_t kProgressThreshold = 16ull * 1024 * 1024;
constexpr uint64_t kReadPieceSize = 1024 * 1024;

struct Input
{
    ZeltaStr diskPath;
    ZeltaStr nodePath;
    uint64_t size;
};
using InputList = std::vector<Input, stl_allocator<Input, kMemToolsId>>;

void PrintUsage(FILE* out)
{
    std::fprintf(out,
                 "Usage: zelta-pack OUTFILE [--compression lz4|lz4hc|lzma|none] [--block-size N] FILES...\n"
                 "Packs FILES (files, or folders whose contents are packed under their relative paths)\n"
                 "into the archive OUTFILE, cut into chunk blocks of N bytes (default 131072), each\n"
                 "compressed with the chosen codec (default lz4).\n");
}

int Fail(const char* message, const char* detail)
{
    std::fprintf(stderr, "zelta-pack: %s%s\n", message, detail);
    return 1;
}

bool ParseCompression(const char* text, CompressionType* compression)
{
    const struct
    {
        const char* name;
        CompressionType type;
    } names[] = {{"lz4", kCompressionLz4},
                 {"lz4hc", kCompressionLz4HC},
                 {"lzma", kCompressionLzma},
                 {"none", kCompressionNone}};
    for (const auto& entry : names)
    {
        if (std::strcmp(text, entry.name) == 0)
        {
            *compression = entry.type;
            return true;
        }
    }
    return false;
}

bool AddInput(const char* argument, InputList& inputs)
{
    ZeltaStr path(argument);
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    FileSystemEntry entry(path.c_str());
    if (!entry.Exists())
        return false;
    if (!entry.IsDir())
    {
        inputs.push_back({path, GetLastPathNameComponent(path), entry.Size()});
        return true;
    }
    FileEntryInfoArray infos;
    if (!GetFileSystem().Enumerate(path.c_str(), infos, true, kSkipDirectories))
        return false;
    for (const FileEntryInfo& info : infos)
    {
        if (info.isDirectory)
            continue;
        const ZeltaStr full(info.path);
        inputs.push_back({full, full.substr(path.size() + 1), FileSystemEntry(info.path).Size()});
    }
    return true;
}

bool AppendFile(ArchiveStorageCreator& creator, const Input& input, void* piece, uint64_t* done,
                uint64_t total)
{
    File file;
    if (!file.Open(input.diskPath.c_str(), kReadPermission))
        return false;
    for (uint64_t offset = 0; offset < input.size;)
    {
        const uint64_t got = file.Read(offset, piece, kReadPieceSize);
        if (got == 0 || !creator.AppendData(piece, got))
            return false;
        offset += got;
        const uint64_t before = *done * 10 / total;
        *done += got;
        if (total >= kProgressThreshold && *done * 10 / total != before)
            std::fprintf(stderr, "zelta-pack: %" PRIu64 "%% (%" PRIu64 " of %" PRIu64 " bytes)\n",
                         *done * 100 / total, *done, total);
    }
    return true;
}

int Pack(int argc, char** argv)
{
    if (argc >= 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0))
    {
        PrintUsage(stdout);
        return 0;
    }
    if (argc < 3)
    {
        PrintUsage(stderr);
        return 2;
    }
    const char* outFile = argv[1];
    CompressionType compression = kCompressionLz4;
    uint64_t blockSize = ArchiveStorageCreator::kDefaultChunkSize;
    InputList inputs;
    for (int i = 2; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "--compression") == 0)
        {
            if (++i >= argc || !ParseCompression(argv[i], &compression))
                return Fail("--compression takes lz4, lz4hc, lzma or none", "");
        }
        else if (std::strcmp(argv[i], "--block-size") == 0)
        {
            char* end = nullptr;
            blockSize = ++i < argc ? std::strtoull(argv[i], &end, 10) : 0;
            if (blockSize == 0 || blockSize > kMaxChunkBlockSize || end == argv[i] || *end != '\0')
                return Fail("--block-size takes a number of bytes between 1 and 67108864", "");
        }
        else if (std::strncmp(argv[i], "--", 2) == 0)
            return Fail("unknown option ", argv[i]);
        else if (!AddInput(argv[i], inputs))
            return Fail("cannot read input ", argv[i]);
    }
    if (inputs.empty())
        return Fail("no input files", "");

    uint64_t total = 0;
    for (const Input& input : inputs)
        total += input.size;
    ArchiveStorageCreator creator(outFile);
    if (!creator.BeginBlock(compression, 0, uint32_t(blockSize)))
        return Fail("cannot start the archive ", outFile);
    void* piece = ZELTA_MALLOC(kMemTools, kReadPieceSize);
    uint64_t done = 0;
    int result = 0;
    for (const Input& input : inputs)
    {
        ArchiveNode node;
        node.offset = creator.GetUncompressedSize();
        node.path = input.nodePath;
        if (!AppendFile(creator, input, piece, &done, total ? total : 1))
        {
            result = Fail("cannot pack ", input.diskPath.c_str());
            break;
        }
        node.size = creator.GetUncompressedSize() - node.offset;
        creator.AddNode(node);
    }
    ZELTA_FREE(kMemTools, piece);
    uint64_t archiveSize = 0;
    if (result == 0 && !creator.Finalize(&archiveSize))
        result = Fail("cannot write ", outFile);
    if (result == 0)
        std::printf("%s: %zu files, %" PRIu64 " bytes packed into %" PRIu64 " bytes\n", outFile,
                    inputs.size(), total, archiveSize);
    return result;
}
} // namespace

int main(int argc, char** argv)
{
    FileSystem::Start();
    const int result = Pack(argc, argv);
    FileSystem::Shutdown();
    return result;
}
