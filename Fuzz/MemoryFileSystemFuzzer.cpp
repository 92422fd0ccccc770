// Paths named by loaded data reach the memory file system and the entry layer unchecked: runs a
// byte-coded sequence of operations on short paths over a small alphabet (so that names collide,
// nest and differ in case) and checks that the tree stays consistent.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/VirtualFileSystem/FileAccessor.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Runtime/VirtualFileSystem/FileSystemEntry.h"
#include "Runtime/VirtualFileSystem/MemoryFileSystem/MemoryFileSystem.h"

namespace
{
void Check(bool condition)
{
    if (!condition)
        std::abort();
}

// A cursor over the fuzz bytes. Past the end Byte gives 0, so an operation cut short still gets
// operands: an input ending right after an operation byte names the root, "fz:/".
struct Input
{
    const uint8_t* data;
    size_t size;
    size_t at = 0;

    bool Done() const { return at >= size; }
    uint8_t Byte() { return at < size ? data[at++] : 0; }
    std::string Path()
    {
        static const char kAlphabet[] = "ab/A.\\~";
        std::string path = "fz:/";
        const int length = Byte() % 8;
        // The terminating NUL is left out of the range, leaving seven characters. Bytes 3, 0, 2, 1
        // give "fz:/a/b".
        for (int i = 0; i < length; ++i)
            path += kAlphabet[Byte() % (sizeof(kAlphabet) - 1)];
        return path;
    }
};

void Run(Input& input)
{
    // Ends because each round consumes at least the operation byte.
    while (!input.Done())
    {
        // The remainder by ten picks the operation, while some cases also take flags from the bits
        // of the same byte.
        const uint8_t op = input.Byte();
        FileSystemEntry entry(input.Path().c_str());
        switch (op % 10)
        {
        case 0:
            entry.CreateAsFile();
            break;
        case 1:
            entry.CreateAsDir();
            break;
        case 2:
        {
            FileAccessor file;
            const uint8_t payload[4] = {op, 1, 2, 3};
            uint64_t written = 0;
            // The outcome of opening or writing is not checked, as a refusal is valid. Offsets
            // reach 15, so a write can start beyond the end of a new, empty file.
            if (file.Open(entry, static_cast<FilePermission>(input.Byte() % 4)))
                file.Write(input.Byte() % 16, sizeof(payload), payload, &written);
            break;
        }
        case 3:
        {
            FileAccessor file;
            uint8_t buffer[8];
            uint64_t read = 0;
            if (file.Open(entry, kReadPermission))
            {
                // Whatever opens for reading must not be a directory.
                Check(!entry.IsDir());
                file.Read(input.Byte() % 8, sizeof(buffer), buffer, &read);
                Check(read <= sizeof(buffer));
            }
            break;
        }
        case 4:
            // The flag varies between bytes that pick this case: 4 passes false, 24 passes true.
            entry.Delete((op & 0x10) != 0);
            break;
        case 5:
        {
            // With so few characters the target often equals the source or lies below it, which
            // the move has to survive.
            FileSystemEntry target(input.Path().c_str());
            entry.AtomicMove(target);
            break;
        }
        case 6:
        {
            FileSystemEntry target(input.Path().c_str());
            entry.CopyTo(target, op & 0x3);
            break;
        }
        case 7:
        {
            FileSystemEntry target(input.Path().c_str());
            entry.Move(target, op & 0x3);
            break;
        }
        case 8:
            // Operation byte 8 passes 0 for the masked bit, 28 passes 4.
            entry.SetFlags(0x4, op & 0x4);
            break;
        default:
            GetFileSystem().CreatePath(entry.Path());
            break;
        }
    }

    // Everything a walk from the root reports exists, and every directory it reports can be walked.
    FileEntryInfoArray infos;
    // Must succeed whatever ran before, even if an operation named the root itself.
    Check(GetFileSystem().Enumerate("fz:/", infos, true, kEnumerateAll));
    for (const FileEntryInfo& info : infos)
    {
        FileSystemEntry found(info.path);
        Check(found.Exists());
        // The listing and a fresh lookup by the reported path must agree on the kind of entry.
        Check(found.IsDir() == info.isDirectory);
        if (info.isDirectory)
        {
            FileEntryInfoArray below;
            Check(GetFileSystem().Enumerate(info.path, below, false, kEnumerateAll));
        }
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The global file system outlives each input, so it is started only once.
    if (!FileSystemIsMounted())
        FileSystem::Start();
    // A new instance for each input starts from an empty tree, so a failing input reproduces
    // alone.
    MemoryFileSystem* memory = ZELTA_NEW(MemoryFileSystem, kMemFuzz)("fz:/");
    GetFileSystem().MountHandler(memory);
    Input input{data, size};
    Run(input);
    // Unmounted before deletion, or the global file system would still hold a handler that has
    // been freed.
    GetFileSystem().UnmountHandler(memory);
    ZELTA_DELETE(memory, kMemFuzz);
    return 0;
}
