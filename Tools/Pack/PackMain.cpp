// zelta-pack OUTFILE [--compression lz4|lz4hc|lzma|none] [--block-size N] [--serialized PATH]... FILES...
// Packs files (and the contents of folders) into an archive of chunk blocks. A file given by itself is
// stored under its name; the files of a folder under their path below that folder.
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveStorageCreator.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Tools/Common/ToolText.h"
#include "Tools/Pack/PackInputs.h"

namespace
{
// Inputs above this size get progress lines on stderr.
constexpr uint64_t kProgressThreshold = 16ull * 1024 * 1024;
// Pack allocates one buffer of this size and AppendInput fills it up to this size, so both have to
// use this constant.
constexpr size_t kReadPieceSize = 1024 * 1024;

using PathList = std::vector<ZeltaStr, stl_allocator<ZeltaStr, kMemToolsId>>;

// Printed to stdout when asked for with --help and to stderr when arguments are missing. The
// default block size is written out in the text and must be kept equal to kDefaultChunkSize.
void PrintUsage(FILE* out)
{
    std::fprintf(
        out, "Usage: zelta-pack OUTFILE [--compression lz4|lz4hc|lzma|none] [--block-size N]\n"
             "                  [--serialized PATH]... FILES...\n"
             "Packs FILES (regular files, or folders whose files are packed under their relative paths)\n"
             "into the archive OUTFILE, cut into chunk blocks of N bytes (default 131072), each\n"
             "compressed with the chosen codec (default lz4).\n"
             "A file is marked as a serialized file (node flag 0x4, what the asset-bundle loader opens)\n"
             "when its content starts with a serialized-file header whose sizes match it; --serialized PATH\n"
             "marks the input PATH (as given, or its path in the archive) whatever it holds.\n"
             "OUTFILE is written beside itself under a temporary name and renamed when complete; it may not\n"
             "be one of the inputs.\n");
}

// Returns the exit status, so that callers can report and leave in one statement.
int Fail(const ZeltaStr& message)
{
    std::fprintf(stderr, "zelta-pack: %s\n", message.c_str());
    return 1;
}

// Names must match exactly, including case. For an unknown name the output keeps its old value.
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

// The archive is written under a name of its own beside OUTFILE, created exclusively so that nothing
// already there (a link planted under a guessable name) is written through.
class TemporaryOutput
{
public:
    // Touches nothing on disk; the files appear with Create. The order is Create, write to
    // GetPath, Commit, and leaving out Commit discards the archive.
    explicit TemporaryOutput(const char* target) : m_Target(target) {}
    ~TemporaryOutput()
    {
        // m_Path is empty before Create and after Commit, so this removes just an archive that was
        // not completed.
        if (!m_Path.empty())
            unlink(m_Path.c_str());
    }
    TemporaryOutput(const TemporaryOutput&) = delete;
    TemporaryOutput& operator=(const TemporaryOutput&) = delete;

    bool Create(ZeltaStr& error)
    {
        // The temporary file sits in the target's own folder because rename works only within one
        // file system. For "out/data.bin" the pattern is "out/.data.bin.XXXXXX"; a bare "data.bin"
        // gives "./.data.bin.XXXXXX".
        const ZeltaStr folder = DeleteLastPathNameComponent(m_Target);
        ZeltaStr pattern =
            (folder.empty() ? ZeltaStr(".") : folder) + "/." + GetLastPathNameComponent(m_Target) + ".XXXXXX";
        // mkostemp replaces the X characters in place, so the pattern must be writable and holds
        // the real name afterwards.
        const int descriptor = mkostemp(pattern.data(), O_CLOEXEC);
        if (descriptor < 0)
        {
            error = "cannot create a temporary file beside '" + EscapeName(m_Target) +
                    "': " + std::strerror(errno);
            return false;
        }
        // Recorded as soon as the file exists, so the destructor removes it even if a later step
        // here fails.
        m_Path = pattern;
        // The archive gets the permissions a newly created file gets, not mkstemp's private ones.
        const mode_t mask = umask(0);
        umask(mask);
        fchmod(descriptor, 0666 & ~mask);
        close(descriptor);
        // The creator's own scratch file beside it, reserved the same way.
        const ZeltaStr scratch = m_Path + ".tmp";
        // O_EXCL makes the call fail if the name is already taken, instead of opening what is
        // there.
        const int scratchDescriptor =
            open(scratch.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (scratchDescriptor < 0)
        {
            error = "cannot create a temporary file beside '" + EscapeName(m_Target) +
                    "': " + std::strerror(errno);
            return false;
        }
        close(scratchDescriptor);
        return true;
    }
    const ZeltaStr& GetPath() const { return m_Path; }
    bool Commit(ZeltaStr& error)
    {
        // rename replaces an existing target in one step, so other programs see either the old
        // file or the complete archive. If it fails, m_Path is kept and the destructor cleans up.
        if (rename(m_Path.c_str(), m_Target.c_str()) != 0)
        {
            error = "cannot write '" + EscapeName(m_Target) + "': " + std::strerror(errno);
            return false;
        }
        // The name no longer belongs to this object, so the destructor must not unlink it.
        m_Path.clear();
        return true;
    }

private:
    ZeltaStr m_Target;
    ZeltaStr m_Path;
};

// Copies one input into the archive and decides on the way whether it is a serialized file. `done`
// runs on across inputs for the progress lines, and `total` must not be 0 because it is a divisor.
// On false, part of the input may already be in the archive, so the caller has to give the archive
// up.
bool AppendInput(ArchiveStorageCreator& creator, const PackInput& input, uint8_t* piece, uint64_t* done,
                 uint64_t total, bool* serialized, ZeltaStr& error)
{
    PackInputReader reader;
    if (!reader.Open(input, error))
        return false;
    // Keeps the start of the file for the header test at the end, since the piece buffer is
    // overwritten by each read.
    uint8_t head[64];
    size_t headSize = 0;
    uint64_t size = 0;
    for (;;)
    {
        size_t got = 0;
        if (!reader.Read(piece, kReadPieceSize, &got, error))
        {
            // Read puts just the system's reason in `error`; the path is added here.
            error = "cannot read '" + EscapeName(input.diskPath) + "': " + error;
            return false;
        }
        if (got == 0)
            break;
        if (!creator.AppendData(piece, got))
        {
            error = "cannot store '" + EscapeName(input.diskPath) + "'";
            return false;
        }
        // The first read may be shorter than the header, so the head is filled across reads. With
        // 40 bytes held, the next read adds at most 24; once it is full, nothing more is copied.
        const size_t headTake = got < sizeof(head) - headSize ? got : sizeof(head) - headSize;
        std::memcpy(head + headSize, piece, headTake);
        headSize += headTake;
        // Counts the bytes really read, and this count is what the header's stored size is
        // compared with.
        size += got;
        // Progress is reported in tenths. With a total of 20 MiB in 1 MiB pieces, the tenth
        // changes from 0 to 1 at 2 MiB, and a line with 10% is printed.
        const uint64_t before = *done * 10 / total;
        *done += got;
        // The total is an estimate made earlier. If a file has grown since then, `done` can pass
        // it, and no line above 100% is printed.
        if (total >= kProgressThreshold && *done * 10 / total != before && *done <= total)
            std::fprintf(stderr, "zelta-pack: %" PRIu64 "%% (%" PRIu64 " of %" PRIu64 " bytes)\n",
                         *done * 100 / total, *done, total);
    }
    *serialized = input.forceSerialized || LooksLikeSerializedFile(head, headSize, size);
    return true;
}

// Packing into one of the inputs would replace it with the archive.
bool CheckOutputIsNoInput(const char* outFile, const PackInputList& inputs, ZeltaStr& error)
{
    struct stat info;
    // An output that cannot be looked up is taken as not existing yet, so it cannot be one of the
    // inputs.
    if (stat(outFile, &info) != 0)
        return true;
    for (const PackInput& input : inputs)
    {
        // Compares identity and not names, so another spelling of the path, a symbolic link or a
        // hard link to an input is caught as well.
        if (input.device == info.st_dev && input.inode == info.st_ino)
        {
            error = "the output '" + EscapeName(outFile) + "' is also an input ('" +
                    EscapeName(input.diskPath) + "')";
            return false;
        }
    }
    return true;
}

// Each wanted path must match at least one input, so a typing error is reported rather than
// ignored. When several inputs share the path, all of them are marked.
bool MarkSerialized(const PathList& wanted, PackInputList& inputs, ZeltaStr& error)
{
    for (const ZeltaStr& path : wanted)
    {
        bool found = false;
        for (PackInput& input : inputs)
        {
            if (input.diskPath == path || input.nodePath == path)
                found = input.forceSerialized = true;
        }
        if (!found)
        {
            error = "--serialized names no input: '" + EscapeName(path) + "'";
            return false;
        }
    }
    return true;
}

// Returns the exit status: 0 for success, 1 for a failure that Fail has reported, 2 when arguments
// are missing. The arguments are parsed and checked before the temporary output is created, so a
// wrong command line leaves nothing on disk.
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
    PackInputList inputs;
    PathList serializedPaths;
    ZeltaStr error;
    // Options and inputs may be mixed in any order after OUTFILE. Inputs are gathered as they are
    // met, and their order is the order in the archive.
    for (int i = 2; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "--compression") == 0)
        {
            if (++i >= argc || !ParseCompression(argv[i], &compression))
                return Fail("--compression takes lz4, lz4hc, lzma or none");
        }
        else if (std::strcmp(argv[i], "--block-size") == 0)
        {
            char* end = nullptr;
            // A missing value becomes 0, and the test for 0 stands first in the condition below,
            // so argv[i] and end are not looked at in that case. The upper bound also makes the
            // later cast to uint32_t lossless.
            blockSize = ++i < argc ? std::strtoull(argv[i], &end, 10) : 0;
            if (blockSize == 0 || blockSize > kMaxChunkBlockSize || end == argv[i] || *end != '\0')
                return Fail("--block-size takes a number of bytes between 1 and 67108864");
        }
        else if (std::strcmp(argv[i], "--serialized") == 0)
        {
            if (++i >= argc)
                return Fail("--serialized takes the path of an input");
            ZeltaStr path(argv[i]);
            // The same trimming as in AddPackInput, because MarkSerialized compares the two texts
            // for equality.
            while (path.size() > 1 && path.back() == '/')
                path.pop_back();
            // Only collected here, as the input it names may come later on the command line.
            serializedPaths.push_back(path);
        }
        else if (std::strncmp(argv[i], "--", 2) == 0)
            return Fail(ZeltaStr("unknown option ") + EscapeName(argv[i]));
        else if (!AddPackInput(argv[i], inputs, error))
            return Fail(error);
    }
    if (inputs.empty())
        return Fail("no input files");
    if (!MarkSerialized(serializedPaths, inputs, error) || !CheckOutputIsNoInput(outFile, inputs, error))
        return Fail(error);

    uint64_t total = 0;
    // Serves the progress lines alone; the sizes in the archive come from what is actually read.
    for (const PackInput& input : inputs)
        total += input.sizeEstimate;
    TemporaryOutput output(outFile);
    if (!output.Create(error))
        return Fail(error);
    int result = 0;
    uint64_t archiveSize = 0;
    uint64_t packed = 0;
    {
        // The inner block makes sure the creator is destroyed before Commit renames the file it
        // writes to.
        ArchiveStorageCreator creator(output.GetPath().c_str());
        if (!creator.BeginBlock(compression, 0, uint32_t(blockSize)))
            return Fail("cannot start the archive " + EscapeName(outFile));
        uint8_t* piece = static_cast<uint8_t*>(ZELTA_MALLOC(kMemTools, kReadPieceSize));
        uint64_t done = 0;
        for (const PackInput& input : inputs)
        {
            ArchiveNode node;
            // The node starts where the data stored so far ends, and its size is taken from the
            // growth below. After 300 bytes, an input of 50 bytes gets offset 300 and size 50.
            node.offset = creator.GetUncompressedSize();
            node.path = input.nodePath;
            bool serialized = false;
            // Inputs that all claim a size of 0 would make the total 0, so 1 is passed to keep the
            // percentage from dividing by zero.
            if (!AppendInput(creator, input, piece, &done, total ? total : 1, &serialized, error))
            {
                result = Fail(error);
                // Leaves the loop rather than the function, so that the buffer below is freed.
                break;
            }
            node.size = creator.GetUncompressedSize() - node.offset;
            node.flags = serialized ? uint32_t(kArchiveNodeSerializedFile) : 0u;
            creator.AddNode(node);
        }
        ZELTA_FREE(kMemTools, piece);
        packed = done;
        // Finalize is skipped after a failed input, since the archive is going to be discarded.
        if (result == 0 && !creator.Finalize(&archiveSize))
            result = Fail("cannot write " + EscapeName(outFile));
    }
    // OUTFILE is touched here for the first time, once the archive is complete. On any earlier
    // failure an existing OUTFILE keeps its content.
    if (result == 0 && !output.Commit(error))
        result = Fail(error);
    if (result == 0)
        std::printf("%s: %zu files, %" PRIu64 " bytes packed into %" PRIu64 " bytes\n",
                    EscapeName(outFile).c_str(), inputs.size(), packed, archiveSize);
    return result;
}
} // namespace

int main(int argc, char** argv)
{
    SendEngineMessagesToStandardError();
    FileSystem::Start();
    const int result = Pack(argc, argv);
    // Runs after Pack has returned, when the archive creator and the temporary output are already
    // destroyed.
    FileSystem::Shutdown();
    return result;
}
