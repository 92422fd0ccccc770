// The disk handler's operations on names and directory trees: status queries, deletion, renames,
// advisory locks and enumeration.
#include "Runtime/VirtualFileSystem/LocalFileSystem/LocalFileSystemPosix.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/VirtualFileSystem/LocalFileSystem/LocalOpenFile.h"

namespace
{
// Returns false so that callers can record the error and leave in one statement. A number of 0
// means no reason was given, and EIO then stands in for it.
bool Fail(FileEntryData& entry, int errorNumber)
{
    entry.m_LastError = ConvertErrnoToFileSystemError(errorNumber != 0 ? errorNumber : EIO);
    return false;
}

ZeltaStr HomeDirectory()
{
    // The environment comes first, so changing HOME redirects "~" without touching the account
    // database.
    if (const char* home = getenv("HOME"))
        return ZeltaStr(home);
    // The strings of the account record live in this buffer, so pw_dir has to become a ZeltaStr
    // before the function returns. A record that does not fit makes getpwuid_r fail, and the
    // result is then empty.
    char buffer[4096];
    struct passwd account;
    struct passwd* result = nullptr;
    if (getpwuid_r(getuid(), &account, buffer, sizeof(buffer), &result) == 0 && result != nullptr)
        return ZeltaStr(result->pw_dir);
    return ZeltaStr();
}

// The directories a recursive enumeration is inside, by device and inode: a link back to one of
// them would make the walk endless.
struct DirectoryIdentity
{
    dev_t device;
    ino_t inode;
};
typedef std::vector<DirectoryIdentity, stl_allocator<DirectoryIdentity, kMemFileId>> DirectoryStack;

ZeltaStr JoinName(const ZeltaStr& path, const char* name)
{
    // The current directory, named "", lists bare names rather than names below "/".
    ZeltaStr joined = path;
    if (!joined.empty() && joined.back() != '/')
        joined += '/';
    joined += name;
    return joined;
}

// `path` is what the caller named (and what the results are spelled with); `openPath` is where it
// is on disk.
bool EnumerateDirectory(const ZeltaStr& path, const ZeltaStr& openPath, FileEntryInfoArray& infos,
                        bool recursive, uint32_t flags, DirectoryStack& inside)
{
    DIR* directory = opendir(openPath.c_str());
    if (directory == nullptr)
        return false;
    bool ok = true;
    while (ok)
    {
        // readdir returns null both at the end and on failure, and errno alone tells them apart.
        // It is cleared before each call because the status calls further down may have set it.
        errno = 0;
        const dirent* item = readdir(directory);
        if (item == nullptr)
        {
            ok = errno == 0;
            break;
        }
        const char* name = item->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        const ZeltaStr fullPath = JoinName(path, name);
        // Listing "maps" with "/data" as the current directory reports "maps/x", while the status
        // calls use "/data/maps/x".
        const ZeltaStr diskPath = JoinName(openPath, name);
        if (fullPath.size() > kMaxFilePathLength)
        {
            // The entry cannot be named in a path buffer; dropping it silently would make a copy
            // or a cleanup look complete.
            ok = false;
            break;
        }
        struct stat linkStatus;
        struct stat status;
        if (lstat(diskPath.c_str(), &linkStatus) != 0)
            continue; // removed while we looked
        const bool isLink = S_ISLNK(linkStatus.st_mode);
        // stat follows the link, so the type and time describe its target, while isLink still
        // comes from lstat.
        if (stat(diskPath.c_str(), &status) != 0)
            status = linkStatus; // a dangling link is reported as what it is
        const bool isDirectory = S_ISDIR(status.st_mode);
        const bool isHidden = name[0] == '.';
        if (!IsFileEntryFiltered(name, isDirectory, isHidden, flags))
        {
            FileEntryInfo info;
            std::memcpy(info.path, fullPath.c_str(), fullPath.size() + 1);
            info.lastModified = static_cast<int64_t>(status.st_mtime);
            info.isDirectory = isDirectory;
            info.isSymLink = isLink;
            info.isHidden = isHidden;
            infos.push_back(info);
        }

        // The subtree has a filter of its own, so a directory left out of the results can still
        // have its contents listed.
        if (recursive && isDirectory && !IsFileEntrySubtreeFiltered(name, isHidden, flags))
        {
            bool loops = false;
            for (const DirectoryIdentity& identity : inside)
                loops |= identity.device == status.st_dev && identity.inode == status.st_ino;
            if (loops)
                continue;
            // The identity stays on the stack only while the walk is below this directory. Two
            // links to the same sibling are therefore both walked, whereas a link in a/b back to a
            // is listed but not entered, because a is still on the stack.
            inside.push_back({status.st_dev, status.st_ino});
            ok = EnumerateDirectory(fullPath, diskPath, infos, recursive, flags, inside);
            inside.pop_back();
        }
    }
    // Reached on failure too, so the stream is closed either way; infos keeps the entries found
    // until then.
    closedir(directory);
    return ok;
}

// Works depth first, since rmdir needs an empty directory. A child that fails does not stop its
// siblings from being removed, but it keeps the parent in place, so a false result can leave the
// tree partly deleted. errorNumber then holds the last failure recorded.
bool DeleteTree(const ZeltaStr& path, bool recursive, int* errorNumber)
{
    struct stat status;
    if (lstat(path.c_str(), &status) != 0)
    {
        *errorNumber = errno;
        return false;
    }
    // Links are removed, never followed: deleting through a link would reach outside the tree.
    if (!S_ISDIR(status.st_mode))
    {
        if (unlink(path.c_str()) == 0)
            return true;
        *errorNumber = errno;
        return false;
    }
    if (recursive)
    {
        DIR* directory = opendir(path.c_str());
        if (directory == nullptr)
        {
            *errorNumber = errno;
            return false;
        }
        bool ok = true;
        while (const dirent* item = readdir(directory))
        {
            if (std::strcmp(item->d_name, ".") == 0 || std::strcmp(item->d_name, "..") == 0)
                continue;
            ZeltaStr child = path;
            if (child.back() != '/')
                child += '/';
            child += item->d_name;
            ok &= DeleteTree(child, true, errorNumber);
        }
        closedir(directory);
        if (!ok)
            return false;
    }
    if (rmdir(path.c_str()) == 0)
        return true;
    *errorNumber = errno;
    return false;
}

// Tests by trying to take the lock without waiting. flock locks belong to the open file
// description, so a lock held by this process through another open of the file counts as well.
// Success means nobody held it, and closing the descriptor drops the lock just taken. A file that
// cannot be opened is reported as unlocked.
bool IsFileLockedByOthers(const char* path)
{
    // O_NONBLOCK keeps the open from waiting on a pipe that has no writer, and O_NOCTTY keeps a
    // terminal from becoming the controlling one.
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return false;
    const bool locked = flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    close(fd);
    return locked;
}
} // namespace

// Makes the path independent of the current directory but does not normalize it: with "/data" as
// the current directory, "../x" becomes "/data/../x" and the system resolves the rest.
ZeltaStr LocalFileSystemPosix::ToAbsolute(const char* path) const
{
    if (path == nullptr || path[0] == '\0')
        return CurrentDirectory();
    if (path[0] == '/')
        return ZeltaStr(path);
    // Only "~" and "~/..." name the home directory; "~name" is an ordinary relative name.
    if (path[0] == '~' && (path[1] == '\0' || path[1] == '/'))
        return HomeDirectory() + (path + 1);
    ZeltaStr absolute = CurrentDirectory();
    if (absolute.empty() || absolute.back() != '/')
        absolute += '/';
    absolute += path;
    return absolute;
}

bool LocalFileSystemPosix::IsDir(FileEntryData& entry)
{
    struct stat status;
    return stat(ToAbsolute(entry.m_Path).c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool LocalFileSystemPosix::IsHidden(FileEntryData&)
{
    return false;
}

bool LocalFileSystemPosix::IsSymLink(FileEntryData& entry)
{
    struct stat status;
    return lstat(ToAbsolute(entry.m_Path).c_str(), &status) == 0 && S_ISLNK(status.st_mode);
}

// Whole seconds since the epoch, taken from the target when the entry is a link. On failure the
// result is 0 and the reason is in m_LastError.
int64_t LocalFileSystemPosix::LastModified(FileEntryData& entry)
{
    struct stat status;
    if (stat(ToAbsolute(entry.m_Path).c_str(), &status) != 0)
    {
        Fail(entry, errno);
        return 0;
    }
    return static_cast<int64_t>(status.st_mtime);
}

bool LocalFileSystemPosix::IsLocked(FileEntryData& entry)
{
    const ZeltaStr path = ToAbsolute(entry.m_Path);
    if (!IsDir(entry))
        return IsFileLockedByOthers(path.c_str());
    // A directory is in use when any file directly in it is locked.
    FileEntryInfoArray infos;
    DirectoryStack inside;
    // The absolute path is passed for both spellings, so each info.path can be opened directly.
    // The empty stack is enough because it is consulted only in recursive walks.
    EnumerateDirectory(path, path, infos, false, kSkipDirectories | kSkipHiddenDirectories, inside);
    for (const FileEntryInfo& info : infos)
    {
        if (IsFileLockedByOthers(info.path))
            return true;
    }
    return false;
}

bool LocalFileSystemPosix::Delete(FileEntryData& entry, bool recursive)
{
    int errorNumber = 0;
    if (!DeleteTree(ToAbsolute(entry.m_Path), recursive, &errorNumber))
        return Fail(entry, errorNumber);
    entry.m_LastError = kFsOk;
    return true;
}

bool LocalFileSystemPosix::Target(FileEntryData& entry, FileEntryData& target)
{
    // With a null buffer realpath allocates the result itself, so no length has to be guessed
    // here.
    char* resolved = realpath(ToAbsolute(entry.m_Path).c_str(), nullptr);
    if (resolved == nullptr)
        return Fail(entry, errno);
    const bool ok = target.SetPath(resolved);
    free(resolved); // allocated by the C library
    if (!ok)
        return Fail(entry, ENAMETOOLONG);
    // The target's path has just changed, so the entry is initialized again for the new one.
    InitializeFileEntry(target);
    entry.m_LastError = kFsOk;
    return true;
}

// Takes, changes or drops an advisory lock on the entry's stream. An entry that is not open is
// opened for the lock and marked ownedByLock, which makes the later unlock close it again.
bool LocalFileSystemPosix::Lock(FileEntryData& entry, FileLockMode mode)
{
    LocalOpenFile* file = static_cast<LocalOpenFile*>(entry.m_File);
    if (mode == kFileLockUnlock)
    {
        if (file == nullptr)
            return Fail(entry, EBADF);
        flock(fileno(file->stream), LOCK_UN);
        // A file an accessor opened itself stays open for it after the unlock.
        if (file->ownedByLock)
            return Close(entry);
        entry.m_LastError = kFsOk;
        return true;
    }
    bool openedHere = false;
    if (file == nullptr)
    {
        if (!Open(entry, kReadWritePermission, kFileBehaviourNone))
            return false;
        file = static_cast<LocalOpenFile*>(entry.m_File);
        file->ownedByLock = true;
        openedHere = true;
    }
    // The mode goes straight into the flock operation, so its enumerators must have the values
    // flock expects. LOCK_NB makes a lock held elsewhere fail at once instead of blocking the
    // caller.
    if (flock(fileno(file->stream), static_cast<int>(mode) | LOCK_NB) != 0)
    {
        // Saved first, because Close may overwrite errno and the entry's error; Fail runs after it
        // so that the lock failure is what the caller sees.
        const int errorNumber = errno;
        // Only a file opened for the lock is closed again; an accessor's own file stays open.
        if (openedHere)
            Close(entry);
        return Fail(entry, errorNumber);
    }
    entry.m_LastError = kFsOk;
    return true;
}

bool LocalFileSystemPosix::AtomicMove(FileEntryData& source, FileEntryData& target)
{
    // rename swaps the name in one step, so other processes see either the old target or the new
    // one. It fails across file systems, and there is no fallback to copying.
    if (rename(ToAbsolute(source.m_Path).c_str(), ToAbsolute(target.m_Path).c_str()) != 0)
        return Fail(source, errno);
    source.m_LastError = kFsOk;
    return true;
}

bool LocalFileSystemPosix::Enumerate(const char* path, FileEntryInfoArray& infos, bool recursive, void*,
                                     uint32_t flags)
{
    const ZeltaStr directory(path);
    const ZeltaStr openPath = ToAbsolute(path);
    DirectoryStack inside;
    struct stat status;
    // The starting directory is on the stack as well, so a link further down that leads back to it
    // is not entered.
    if (recursive && stat(openPath.c_str(), &status) == 0)
        inside.push_back({status.st_dev, status.st_ino});
    return EnumerateDirectory(directory, openPath, infos, recursive, flags, inside);
}

bool LocalFileSystemPosix::Touch(FileEntryData& entry)
{
    // Null times set both access and modification time to now. A missing file is an error here and
    // is not created.
    if (utimensat(AT_FDCWD, ToAbsolute(entry.m_Path).c_str(), nullptr, 0) != 0)
        return Fail(entry, errno);
    entry.m_LastError = kFsOk;
    return true;
}

bool LocalFileSystemPosix::Exists(FileEntryData& entry)
{
    // access follows links, so a dangling link does not exist by this test although IsSymLink
    // accepts it and Delete can remove it.
    return access(ToAbsolute(entry.m_Path).c_str(), F_OK) == 0;
}
