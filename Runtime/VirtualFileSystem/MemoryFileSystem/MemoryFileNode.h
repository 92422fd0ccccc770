#pragma once
// The records behind the memory file system, guarded by its mutex.
#include <cstdint>
#include <vector>

#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/Core/ZeltaStr.h"

class MemoryFileData;

struct MemoryFileNode
{
    MemoryFileData* data = nullptr; // null for a directory
    int64_t modified = 0;
    int readers = 0;
    bool writing = false;
    uint32_t flags = 0;
    ZeltaStr spelling; // the relative path in the case it was given
    // The map and every open view hold the node: a view outlives a deletion of its node.
    int holders = 1;
    std::vector<MemoryFileData*, stl_allocator<MemoryFileData*, kMemFileId>> locks; // LockFileData

    bool IsDirectory() const { return data == nullptr; }
};

// What an open memory file entry points to.
struct MemoryFileView
{
    MemoryFileNode* node = nullptr;
    MemoryFileData* data = nullptr;
    uint64_t position = 0;
    bool writing = false;
};

void ReleaseMemoryFileNode(MemoryFileNode* node);
