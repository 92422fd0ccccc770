#pragma once
// The one file system of loaded asset bundles: their files open as "archive:/" + mount prefix + node
// path. It mounts itself in the global file system with the first bundle and leaves with the last.
#include "Runtime/Core/ZeltaStr.h"
#include "Runtime/Threads/Mutex.h"

class ArchiveFileSystem;
class ArchiveStorageReader;

inline constexpr char kAssetBundleRootPath[] = "archive:/";

class AssetBundleFileSystem
{
public:
    AssetBundleFileSystem() = default;
    ~AssetBundleFileSystem();
    AssetBundleFileSystem(const AssetBundleFileSystem&) = delete;
    AssetBundleFileSystem& operator=(const AssetBundleFileSystem&) = delete;

    // Sets the reader's mount prefix from its first node and mounts it.
    bool AddArchive(ArchiveStorageReader* reader);
    bool RemoveArchive(ArchiveStorageReader* reader);
    bool MountToGlobalFileSystem();
    bool TryUnmountFromGlobalFileSystem();
    // "archive:/x/y" gives "x/y"; other paths are returned unchanged.
    static ZeltaStr GetRelativeFileSystemPath(const char* path);

    ArchiveFileSystem* GetArchiveFileSystem() const { return m_FileSystem; }

private:
    Mutex m_Mutex;
    ArchiveFileSystem* m_FileSystem = nullptr;
    bool m_Mounted = false;
};

AssetBundleFileSystem& GetAssetBundleFileSystem();
