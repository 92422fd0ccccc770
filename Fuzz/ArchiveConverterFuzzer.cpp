// Conversion of untrusted downloads fed in uneven pieces: a forged or corrupt archive must end in a
// failure result, never fault, hang or leave its temporary output behind.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "Fuzz/NodePathCheck.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveFileSource.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveStorageConverter.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveStorageReader.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"

namespace
{
// Counts callbacks instead of reporting them, so that the result of EndOfData can be compared with
// what the listener was told.
struct SilentListener : ArchiveStorageConverterListener
{
    void OnConversionError(const char*) override { ++errors; }
    void OnConversionFinished(const char*, uint64_t) override { ++finished; }
    int errors = 0;
    int finished = 0;
};

const std::string& OutputPath()
{
    static std::string path;
    // An empty path marks the first call. Later inputs reuse the same directory and output name,
    // so each run has to remove its own output.
    if (path.empty())
    {
        FileSystem::Start();
        char pattern[] = "/tmp/zelta-convert-fuzz-XXXXXX";
        const char* directory = mkdtemp(pattern);
        if (directory == nullptr)
            std::abort();
        path = std::string(directory) + "/out.archive";
    }
    return path;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& path = OutputPath();
    SilentListener listener;
    {
        ArchiveStorageConverter converter(&listener, path.c_str());
        // Piece sizes repeat in turn, the last one cut to what is left: 400 bytes arrive as 1, 7,
        // 300, 1, 7 and 84.
        const size_t pieces[] = {1, 7, 300};
        size_t at = 0;
        for (size_t i = 0; at < size; ++i)
        {
            const size_t piece = pieces[i % 3] < size - at ? pieces[i % 3] : size - at;
            converter.ProcessData(data + at, piece);
            at += piece;
        }
        // Called for empty input too, where the loop feeds nothing: that must also end in a
        // definite result.
        const int result = converter.EndOfData();
        // Exactly one callback must have fired, once, and it must agree with the result. Two
        // errors for one archive abort just as silence does.
        if (result == kArchiveConversionPending ||
            (result == kArchiveConversionOk) != (listener.finished == 1) ||
            listener.errors + listener.finished != 1)
            std::abort();
        // What a conversion accepts is read back: none of its node paths may climb.
        if (result == kArchiveConversionOk)
        {
            ArchiveStorageReader* reader = ZELTA_NEW(ArchiveStorageReader, kMemFuzz)();
            // A refusal by the reader is tolerated here; only the paths of an archive it opens are
            // judged.
            if (reader->Initialize(ZELTA_NEW(ArchiveFileSource, kMemArchive)(path.c_str())))
            {
                for (const ArchiveNode& node : reader->GetNodes())
                {
                    if (NodePathCanClimb(node.path))
                        std::abort();
                }
            }
            reader->Release();
        }
    }
    // Checked after the inner scope closes, so the converter's destructor has already run.
    if (access((path + ".tmp").c_str(), F_OK) == 0)
        std::abort();
    // The result is ignored because a failed conversion may have left no file to remove.
    unlink(path.c_str());
    return 0;
}
