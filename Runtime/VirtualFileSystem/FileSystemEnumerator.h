#pragma once
// Walks the directory trees under a list of mount points. Each directory is listed first; the walk
// then descends into the sub-directories for which the callback returned true.
#include <vector>

#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/Core/ZeltaStr.h"
#include "Runtime/VirtualFileSystem/FileSystemTypes.h"

class DirectoryAncestors;
class FileSystemHandler;

class FileSystemEnumerator
{
public:
    // Return true to descend into a directory entry.
    typedef bool (*Callback)(const FileEntryInfo& info, void* context);

    void Mount(const char* path, FileSystemHandler* handler);
    void Clear() { m_MountPoints.clear(); }
    // False when some directory could not be listed (the rest is still walked).
    bool Enumerate(Callback callback, void* context, uint32_t flags);

private:
    struct MountPoint
    {
        ZeltaStr path;
        FileSystemHandler* handler;
    };
    bool Walk(const char* path, FileSystemHandler& handler, Callback callback, void* context, uint32_t flags,
              DirectoryAncestors& ancestors);

    std::vector<MountPoint, stl_allocator<MountPoint, kMemFileId>> m_MountPoints;
};
