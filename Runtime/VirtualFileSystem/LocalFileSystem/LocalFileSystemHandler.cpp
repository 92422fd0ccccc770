/*
 * Keeps the application path and the current directory for the whole process, and derives the
 * application's folders from the first and the user's folders from HOME. The two stored paths sit
 * behind one mutex and the getters return copies, so no caller holds a reference into shared
 * state. The application folders are computed anew on each call, each built on the one before, so
 * SetApplicationPath has to run before they are useful. The user's folders are created when they
 * are asked for and missing.
 */
#include "Runtime/VirtualFileSystem/LocalFileSystem/LocalFileSystemHandler.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/NeverDestroyed.h"
#include "Runtime/Utilities/PathNameUtility.h"

namespace
{
struct ProcessPaths
{
    Mutex mutex;
    ZeltaStr applicationPath;
    ZeltaStr currentDirectory;
    bool currentDirectoryKnown = false;
};

ProcessPaths& GetProcessPaths()
{
    // Read from threads that may still run while static objects are destroyed.
    static NeverDestroyed<ProcessPaths> s_Paths;
    return s_Paths.Get();
}

// EEXIST counts as success because another thread or process may create the directory between the
// stat and the mkdir. One level is made per call, so parents must come first.
bool EnsureDirectory(const ZeltaStr& path, mode_t mode)
{
    struct stat status;
    if (stat(path.c_str(), &status) == 0)
        return S_ISDIR(status.st_mode);
    return mkdir(path.c_str(), mode) == 0 || errno == EEXIST;
}
} // namespace

void LocalFileSystemHandler::SetApplicationPath(const char* path)
{
    ProcessPaths& paths = GetProcessPaths();
    Mutex::AutoLock lock(paths.mutex);
    // A new string rather than an assignment: clearing the path at shut-down frees its memory.
    ZeltaStr(path != nullptr ? path : "").swap(paths.applicationPath);
}

void LocalFileSystemHandler::SetCurrentDirectory(const char* path)
{
    ProcessPaths& paths = GetProcessPaths();
    Mutex::AutoLock lock(paths.mutex);
    // Changes the stored value; the working directory of the process itself is not touched.
    ZeltaStr(path != nullptr ? path : "").swap(paths.currentDirectory);
    paths.currentDirectoryKnown = true;
}

ZeltaStr LocalFileSystemHandler::CurrentDirectory()
{
    ProcessPaths& paths = GetProcessPaths();
    Mutex::AutoLock lock(paths.mutex);
    // The working directory is read once and then kept, so a later chdir goes unnoticed. A failed
    // getcwd is not retried either: the result stays empty until SetCurrentDirectory.
    if (!paths.currentDirectoryKnown)
    {
        char buffer[PATH_MAX];
        if (getcwd(buffer, sizeof(buffer)) != nullptr)
            paths.currentDirectory = buffer;
        paths.currentDirectoryKnown = true;
    }
    return paths.currentDirectory;
}

ZeltaStr LocalFileSystemHandler::GetApplicationPath() const
{
    ProcessPaths& paths = GetProcessPaths();
    Mutex::AutoLock lock(paths.mutex);
    return paths.applicationPath;
}

ZeltaStr LocalFileSystemHandler::GetApplicationFolder() const
{
    return DeleteLastPathNameComponent(GetApplicationPath());
}

ZeltaStr LocalFileSystemHandler::GetApplicationContentsPath() const
{
    // With the application at /opt/game/player this gives /opt/game/Data, and the managed path
    // below adds Managed to it.
    return AppendPathName(GetApplicationFolder(), "Data");
}

ZeltaStr LocalFileSystemHandler::GetApplicationManagedPath() const
{
    return AppendPathName(GetApplicationContentsPath(), "Managed");
}

ZeltaStr LocalFileSystemHandler::GetUserConfigFolder() const
{
    const char* home = getenv("HOME");
    // Without a home there is no folder: the empty result passes on to the data and cache folders.
    if (home == nullptr || home[0] == '\0')
        return ZeltaStr();
    const ZeltaStr configRoot = AppendPathName(home, ".config");
    const ZeltaStr folder = AppendPathName(configRoot, "zelta3d");
    struct stat status;
    if (stat(folder.c_str(), &status) != 0)
    {
        printf_console("Creating user config folder: %s\n", folder.c_str());
        // ".config" itself may be missing on a fresh account.
        EnsureDirectory(configRoot, 0700);
        EnsureDirectory(folder, 0700);
    }
    return folder;
}

ZeltaStr LocalFileSystemHandler::GetUserAppDataFolder() const
{
    return GetUserConfigFolder();
}

ZeltaStr LocalFileSystemHandler::GetUserAppCacheFolder() const
{
    const ZeltaStr dataFolder = GetUserAppDataFolder();
    if (dataFolder.empty())
        return ZeltaStr();
    const ZeltaStr folder = AppendPathName(dataFolder, "Caches");
    EnsureDirectory(folder, 0755);
    return folder;
}

bool LocalFileSystemHandler::GetAvailableDiskSpace(const char* path, uint64_t& bytes) const
{
    struct statvfs status;
    if (path == nullptr || statvfs(path, &status) != 0)
    {
        printf_console("statvfs failed with errno=%d; path was %s\n", path == nullptr ? EINVAL : errno,
                       path == nullptr ? "" : path);
        return false;
    }
    // Both factors are widened before multiplying: 4096-byte blocks times 2,000,000 gives
    // 8,192,000,000, which does not fit in 32 bits.
    bytes = static_cast<uint64_t>(status.f_frsize) * static_cast<uint64_t>(status.f_bavail);
    return true;
}
