/*
 * Visits the trees below the registered mount points depth first and hands each listed entry to a
 * callback. Enumerate starts one Walk per mount point, and Walk calls itself for chosen
 * directories. Handlers are kept as plain pointers, so they must outlive their mount points here.
 */
#include "Runtime/VirtualFileSystem/FileSystemEnumerator.h"

#include "Runtime/VirtualFileSystem/FileSystemHandler.h"
#include "Runtime/VirtualFileSystem/FileSystemPathRelation.h"

void FileSystemEnumerator::Mount(const char* path, FileSystemHandler* handler)
{
    if (path != nullptr && handler != nullptr)
        m_MountPoints.push_back({ZeltaStr(path), handler});
}

bool FileSystemEnumerator::Enumerate(Callback callback, void* context, uint32_t flags)
{
    bool ok = true;
    for (const MountPoint& mountPoint : m_MountPoints)
    {
        DirectoryAncestors ancestors;
        // The &= operator does not short-circuit, so later mount points are walked even after a
        // failure.
        ok &= Walk(mountPoint.path.c_str(), *mountPoint.handler, callback, context, flags, ancestors);
    }
    return ok;
}

bool FileSystemEnumerator::Walk(const char* path, FileSystemHandler& handler, Callback callback,
                                void* context, uint32_t flags, DirectoryAncestors& ancestors)
{
    // A directory link back to a directory the walk is inside would make it endless.
    if (!ancestors.Enter(handler, path))
        return true;
    FileEntryInfoArray infos;
    bool ok = handler.Enumerate(path, infos, false, nullptr, flags);
    std::vector<bool, stl_allocator<bool, kMemFileId>> descend(infos.size(), false);
    // The callback comes first in the condition, so it also sees files; its answer counts only for
    // directories.
    for (size_t i = 0; i < infos.size(); ++i)
        descend[i] = callback(infos[i], context) && infos[i].isDirectory;
    for (size_t i = 0; i < infos.size(); ++i)
    {
        if (descend[i])
            ok &= Walk(infos[i].path, handler, callback, context, flags, ancestors);
    }
    ancestors.Leave();
    return ok;
}
