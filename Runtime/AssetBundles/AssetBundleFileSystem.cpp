/*
 * Collects the archives of loaded bundles in one lazily created ArchiveFileSystem and hooks that
 * into the global file system while it has archives. Adding and removing archives drives the hook,
 * and one mutex guards both the pointer and the mounted flag.
 */
#include "Runtime/AssetBundles/AssetBundleFileSystem.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Utilities/NeverDestroyed.h"
#include "Runtime/Utilities/StringUtilities.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveFileSystem.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveStorageReader.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"

AssetBundleFileSystem::~AssetBundleFileSystem()
{
    // Unmounting comes first so that the global file system doesn't keep a handler that is about
    // to be deleted.
    TryUnmountFromGlobalFileSystem();
    ZELTA_DELETE(m_FileSystem, kMemAssetBundle);
}

bool AssetBundleFileSystem::AddArchive(ArchiveStorageReader* reader)
{
    if (reader == nullptr)
        return false;
    Mutex::AutoLock lock(m_Mutex);
    if (m_FileSystem == nullptr)
        m_FileSystem = ZELTA_NEW(ArchiveFileSystem, kMemAssetBundle)(kAssetBundleRootPath);
    reader->SetMountPrefix(reader->ComputeBundleMountPrefix());
    if (!m_FileSystem->MountArchive(reader))
        return false;
    // Locks m_Mutex again on the same thread, so the mutex has to be recursive. The result is
    // ignored: the archive stays added, and the next AddArchive tries the global mount again.
    MountToGlobalFileSystem();
    return true;
}

bool AssetBundleFileSystem::RemoveArchive(ArchiveStorageReader* reader)
{
    Mutex::AutoLock lock(m_Mutex);
    if (m_FileSystem == nullptr || !m_FileSystem->UnmountArchive(reader))
        return false;
    if (!m_FileSystem->HasMountedArchives())
        TryUnmountFromGlobalFileSystem();
    return true;
}

bool AssetBundleFileSystem::MountToGlobalFileSystem()
{
    Mutex::AutoLock lock(m_Mutex);
    if (m_Mounted || m_FileSystem == nullptr || !FileSystemIsMounted())
        return m_Mounted;
    m_Mounted = GetFileSystem().MountHandler(m_FileSystem);
    return m_Mounted;
}

bool AssetBundleFileSystem::TryUnmountFromGlobalFileSystem()
{
    Mutex::AutoLock lock(m_Mutex);
    if (!m_Mounted)
        return false;
    if (FileSystemIsMounted())
        GetFileSystem().UnmountHandler(m_FileSystem);
    // Cleared even when the global file system is already gone, so a later mount can start afresh.
    m_Mounted = false;
    return true;
}

ZeltaStr AssetBundleFileSystem::GetRelativeFileSystemPath(const char* path)
{
    // sizeof counts the terminating zero, hence the minus 1: the root has 9 characters, so
    // "archive:/x/y" continues at index 9.
    if (BeginsWith(path, kAssetBundleRootPath))
        return ZeltaStr(path + sizeof(kAssetBundleRootPath) - 1);
    return ZeltaStr(path);
}

AssetBundleFileSystem& GetAssetBundleFileSystem()
{
    static NeverDestroyed<AssetBundleFileSystem> s_FileSystem;
    return s_FileSystem.Get();
}
