#pragma once
// The inputs of zelta-pack: gathered from the command line (files, and the files below folders),
// refused unless they are regular files, and read to their end (their size is what reading gives,
// not what the disk claims: /proc files claim 0).
#include <cstdint>
#include <sys/types.h>
#include <vector>

#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/Core/ZeltaStr.h"

struct PackInput
{
    ZeltaStr diskPath;
    ZeltaStr nodePath;
    uint64_t sizeEstimate; // for progress only
    dev_t device;
    ino_t inode;
    bool forceSerialized = false;
};
using PackInputList = std::vector<PackInput, stl_allocator<PackInput, kMemToolsId>>;

// Adds the file, or every file below the folder, at `argument`. False with `error` set when it cannot
// be read or something in it is not a regular file.
bool AddPackInput(const char* argument, PackInputList& inputs, ZeltaStr& error);

// An open input, read piece by piece to its end.
class PackInputReader
{
public:
    PackInputReader() = default;
    ~PackInputReader();
    PackInputReader(const PackInputReader&) = delete;
    PackInputReader& operator=(const PackInputReader&) = delete;

    // Refuses anything but a regular file without blocking on it (a FIFO opens at once here).
    bool Open(const PackInput& input, ZeltaStr& error);
    // Bytes read into `buffer` (0 at the end); false on a read error.
    bool Read(void* buffer, size_t size, size_t* got, ZeltaStr& error);

private:
    int m_Descriptor = -1;
};

// True when the bytes start with the header of a serialized file whose sizes agree with `fileSize`,
// the number of bytes the whole file holds.
bool LooksLikeSerializedFile(const uint8_t* head, size_t headSize, uint64_t fileSize);
