#pragma once
// The disk handler's open-file object: a stdio stream and what the handler tracks about it.
#include <cstdint>
#include <cstdio>

struct LocalOpenFile
{
    enum LastOperation
    {
        kNone,
        kReading,
        kWriting,
    };

    FILE* stream = nullptr;
    uint64_t position = 0;
    // A stream that switches between reading and writing must be repositioned in between.
    LastOperation lastOperation = kNone;
    bool ownedByLock = false; // opened by Lock rather than Open
    bool append = false;      // every write goes to the end, wherever the position was
};
