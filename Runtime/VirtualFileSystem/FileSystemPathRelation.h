#pragma once
// How two paths of one handler relate, and which real directory a path names: what copies and walks
// need to refuse writing into their own source and to stop at directory links that loop back.
#include <vector>

#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/Core/ZeltaStr.h"

class FileSystemHandler;

// True when `inner` names the same entry as `outer` or one below it (by absolute path; letter case
// is ignored for the memory file system, whose names fold case).
bool IsSameOrInsidePath(FileSystemHandler& handler, const char* inner, const char* outer);

// The directory a path resolves to through links when the handler can tell, else its absolute path.
ZeltaStr ResolveDirectoryIdentity(FileSystemHandler& handler, const char* path);

// The directories a walk is currently inside, outermost first.
class DirectoryAncestors
{
public:
    // False (and nothing added) when the directory is one the walk is already inside.
    bool Enter(FileSystemHandler& handler, const char* path);
    void Leave() { m_Identities.pop_back(); }

private:
    std::vector<ZeltaStr, stl_allocator<ZeltaStr, kMemFileId>> m_Identities;
};
