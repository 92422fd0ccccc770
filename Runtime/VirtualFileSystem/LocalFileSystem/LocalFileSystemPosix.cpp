/*
 * Implements file access on a POSIX disk with stdio streams. Open stores a LocalOpenFile in the
 * entry's m_File, where the other stream methods find it again, and Close deletes it. Its
 * `position` says where the next sequential access happens and its `lastOperation` remembers the
 * direction, so that SeekTo and PrepareFor reposition the stream just when that is needed. System
 * errors go through Fail, which turns errno into the entry's last error. Size and SetLength also
 * work by path when nothing is open.
 */
#include "Runtime/VirtualFileSystem/LocalFileSystem/LocalFileSystemPosix.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/VirtualFileSystem/LocalFileSystem/LocalOpenFile.h"

FileSystemError ConvertErrnoToFileSystemError(int errorNumber)
{
    switch (errorNumber)
    {
    case 0:
        return kFsOk;
    case EPERM:
    case EACCES:
        return kFsAccessDenied;
    case ENOENT:
        return kFsNotFound;
    case EXDEV:
        return kFsCrossDevice;
    default:
        return kFsFailed;
    }
}

namespace
{
// Indexed by FilePermission, so the order has to follow the values 0 to 3, as in the two flag
// tables below.
const char* const kStdioModes[] = {"rb", "wb", "r+b", "ab"};

LocalOpenFile* OpenFileOf(FileEntryData& entry)
{
    return static_cast<LocalOpenFile*>(entry.m_File);
}

bool Fail(FileEntryData& entry, int errorNumber)
{
    // A zero errno would be stored as kFsOk and hide the failure, so EIO takes its place. The
    // false result lets callers return the call directly.
    entry.m_LastError = ConvertErrnoToFileSystemError(errorNumber != 0 ? errorNumber : EIO);
    return false;
}

// Opens without blocking on whatever is at the path and refuses anything but a regular file. The
// truncation of the write permission happens only once the file is known to be regular.
FILE* OpenRegularFile(const char* path, FilePermission permission, int* errorNumber)
{
    static const int kOpenFlags[] = {O_RDONLY, O_WRONLY | O_CREAT, O_RDWR | O_CREAT,
                                     O_WRONLY | O_CREAT | O_APPEND};
    // O_NONBLOCK keeps the open of a FIFO from waiting for its other end, O_NOCTTY keeps a
    // terminal from becoming the controlling one, and O_CLOEXEC keeps the descriptor out of
    // programs started later.
    const int fd = open(path, kOpenFlags[permission] | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0)
    {
        *errorNumber = errno;
        return nullptr;
    }
    struct stat status;
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))
    {
        *errorNumber = S_ISDIR(status.st_mode) ? EISDIR : EINVAL;
        close(fd);
        return nullptr;
    }
    // Non-blocking mode served the open alone and is taken off again. The write permission must
    // truncate here, since fdopen with "wb" does not.
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0 ||
        (permission == kWritePermission && ftruncate(fd, 0) != 0))
    {
        *errorNumber = errno;
        close(fd);
        return nullptr;
    }
    FILE* stream = fdopen(fd, kStdioModes[permission]);
    if (stream == nullptr)
    {
        *errorNumber = errno;
        close(fd);
    }
    return stream;
}

// Creates the file exclusively: what already has the name, a planted link included, is left alone.
FILE* CreateNewFile(const char* path, FilePermission permission, int* errorNumber)
{
    static const int kAccessFlags[] = {O_RDONLY, O_WRONLY, O_RDWR, O_WRONLY | O_APPEND};
    if (permission == kReadPermission)
    {
        *errorNumber = EINVAL;
        return nullptr;
    }
    const int fd =
        open(path, kAccessFlags[permission] | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0)
    {
        *errorNumber = errno;
        return nullptr;
    }
    // The file is new at this point, so it is removed again when no stream can be made; errno is
    // saved before close and unlink can change it.
    FILE* stream = fdopen(fd, kStdioModes[permission]);
    if (stream == nullptr)
    {
        *errorNumber = errno;
        close(fd);
        unlink(path);
    }
    return stream;
}

// A request larger than the address space would be cut by the conversion to size_t.
bool FitsInMemory(uint64_t size)
{
    // With a 32-bit size_t, 0x100000001 would become 1 and the comparison fails; with 64 bits each
    // value passes.
    return static_cast<uint64_t>(static_cast<size_t>(size)) == size;
}

// C streams opened for reading and writing need a positioning call between the two directions. A
// change of direction therefore seeks to our own position first, while repeating a direction costs
// nothing.
bool PrepareFor(LocalOpenFile& file, LocalOpenFile::LastOperation operation)
{
    if (file.lastOperation != LocalOpenFile::kNone && file.lastOperation != operation &&
        fseeko(file.stream, static_cast<off_t>(file.position), SEEK_SET) != 0)
        return false;
    file.lastOperation = operation;
    return true;
}

bool SeekTo(LocalOpenFile& file, uint64_t position)
{
    // Sequential access skips the seek and so keeps the stream's buffer: after reading 100 bytes
    // at 0, a read at 100 goes straight on. If the direction changes at the same position,
    // PrepareFor does the seek.
    if (position == file.position && file.lastOperation != LocalOpenFile::kNone)
        return true;
    if (position > static_cast<uint64_t>(INT64_MAX) ||
        fseeko(file.stream, static_cast<off_t>(position), SEEK_SET) != 0)
        return false;
    file.position = position;
    // The stream is positioned: either direction may follow.
    file.lastOperation = LocalOpenFile::kNone;
    return true;
}
} // namespace

bool LocalFileSystemPosix::Open(FileEntryData& entry, FilePermission permission, FileBehaviour behaviour)
{
    if (entry.m_File != nullptr)
        Close(entry);
    if (permission < kReadPermission || permission > kAppendPermission)
    {
        entry.m_LastError = kFsFailed;
        return false;
    }
    const ZeltaStr path = ToAbsolute(entry.m_Path);
    FILE* stream = nullptr;
    int errorNumber = 0;
    if ((behaviour & kFileBehaviourCreateNew) != 0)
        stream = CreateNewFile(path.c_str(), permission, &errorNumber);
    else if ((behaviour & kFileBehaviourRegularFilesOnly) != 0)
        stream = OpenRegularFile(path.c_str(), permission, &errorNumber);
    else
    {
        // "r+b" keeps the contents but refuses a missing file. The second attempt creates it, and
        // is made after ENOENT alone because "w+b" empties an existing file.
        stream = fopen(path.c_str(), kStdioModes[permission]);
        if (stream == nullptr && permission == kReadWritePermission && errno == ENOENT)
            stream = fopen(path.c_str(), "w+b");
        if (stream == nullptr)
            errorNumber = errno;
    }
    if (stream == nullptr)
        return Fail(entry, errorNumber);

    LocalOpenFile* file = ZELTA_NEW(LocalOpenFile, kMemFile)();
    file->stream = stream;
    file->append = permission == kAppendPermission;
    // Appending starts at the end, so Position reports 100 for a file of 100 bytes before anything
    // is written.
    if (file->append && fseeko(stream, 0, SEEK_END) == 0)
        file->position = static_cast<uint64_t>(ftello(stream));
    entry.m_File = file;
    entry.m_OperatingHandler = this;
    entry.m_LastError = kFsOk;
    return true;
}

// Reaching the end of the file is a success with fewer bytes: reading 8 bytes at 6 from a file of
// 10 gives 4 and moves the position to 10.
bool LocalFileSystemPosix::Read(FileEntryData& entry, uint64_t position, uint64_t size, void* buffer,
                                uint64_t* read)
{
    if (read != nullptr)
        *read = 0;
    LocalOpenFile* file = OpenFileOf(entry);
    if (file == nullptr)
        return Fail(entry, EBADF);
    if (!SeekTo(*file, position))
        return Fail(entry, errno);
    uint64_t done = 0;
    if (!PrepareFor(*file, LocalOpenFile::kReading))
        return Fail(entry, errno);
    if (!FitsInMemory(size))
        return Fail(entry, EINVAL);
    if (size > 0)
        done = fread(buffer, 1, static_cast<size_t>(size), file->stream);
    file->position += done;
    if (read != nullptr)
        *read = done;
    if (ferror(file->stream))
    {
        clearerr(file->stream);
        return Fail(entry, errno);
    }
    entry.m_LastError = kFsOk;
    return true;
}

// Unlike the positioned read, this one returns false when no bytes arrive, so a loop can end on
// it; at the end of the file the last error is still kFsOk.
bool LocalFileSystemPosix::Read(FileEntryData& entry, uint64_t size, void* buffer, uint64_t* read)
{
    LocalOpenFile* file = OpenFileOf(entry);
    if (file == nullptr)
    {
        if (read != nullptr)
            *read = 0;
        return Fail(entry, EBADF);
    }
    uint64_t done = 0;
    if (!Read(entry, file->position, size, buffer, &done))
        return false;
    if (read != nullptr)
        *read = done;
    return done > 0;
}

bool LocalFileSystemPosix::Write(FileEntryData& entry, uint64_t position, uint64_t size, const void* data,
                                 uint64_t* written)
{
    if (written != nullptr)
        *written = 0;
    LocalOpenFile* file = OpenFileOf(entry);
    if (file == nullptr)
        return Fail(entry, EBADF);
    if (!SeekTo(*file, position) || !PrepareFor(*file, LocalOpenFile::kWriting))
        return Fail(entry, errno);
    if (!FitsInMemory(size))
        return Fail(entry, EINVAL);
    const uint64_t done = size > 0 ? fwrite(data, 1, static_cast<size_t>(size), file->stream) : 0;
    file->position += done;
    // Append mode writes at the end whatever position was asked for, so the true position is
    // fetched after a flush. Writing 10 bytes at 0 to a file of 100 leaves it at 110, not 10.
    if (file->append && done > 0)
    {
        fflush(file->stream);
        file->position = static_cast<uint64_t>(ftello(file->stream));
    }
    if (written != nullptr)
        *written = done;
    if (ferror(file->stream) || done != size)
    {
        clearerr(file->stream);
        return Fail(entry, errno);
    }
    entry.m_LastError = kFsOk;
    return true;
}

bool LocalFileSystemPosix::Write(FileEntryData& entry, uint64_t size, const void* data, uint64_t* written)
{
    LocalOpenFile* file = OpenFileOf(entry);
    if (file == nullptr)
    {
        if (written != nullptr)
            *written = 0;
        return Fail(entry, EBADF);
    }
    return Write(entry, file->position, size, data, written);
}

bool LocalFileSystemPosix::Close(FileEntryData& entry)
{
    LocalOpenFile* file = OpenFileOf(entry);
    if (file == nullptr)
        return true;
    // fclose flushes what is buffered and gives up the stream even when it fails, so the object is
    // deleted in both cases. errno is saved first because the deletion may change it.
    const bool closed = fclose(file->stream) == 0;
    const int errorNumber = errno;
    ZELTA_DELETE(file, kMemFile);
    entry.m_File = nullptr;
    if (!closed)
        return Fail(entry, errorNumber);
    entry.m_LastError = kFsOk;
    return true;
}

bool LocalFileSystemPosix::Seek(FileEntryData& entry, int64_t offset, FileOrigin origin)
{
    LocalOpenFile* file = OpenFileOf(entry);
    if (file == nullptr)
        return Fail(entry, EBADF);
    const int whence = origin == kFileOriginCurrent ? SEEK_CUR
                       : origin == kFileOriginEnd   ? SEEK_END
                                                    : SEEK_SET;
    // The stream's own position may lag ours after a direction change; seek from ours.
    if (whence == SEEK_CUR)
    {
        // From position 40 an offset of -10 gives 30, while -50 gives -10 and is refused with the
        // position unchanged.
        const int64_t target = static_cast<int64_t>(file->position) + offset;
        if (target < 0)
            return Fail(entry, EINVAL);
        return SeekTo(*file, static_cast<uint64_t>(target)) ? (entry.m_LastError = kFsOk, true)
                                                            : Fail(entry, errno);
    }
    if (fseeko(file->stream, static_cast<off_t>(offset), whence) != 0)
        return Fail(entry, errno);
    file->position = static_cast<uint64_t>(ftello(file->stream));
    file->lastOperation = LocalOpenFile::kNone;
    entry.m_LastError = kFsOk;
    return true;
}

uint64_t LocalFileSystemPosix::Position(FileEntryData& entry)
{
    LocalOpenFile* file = OpenFileOf(entry);
    return file != nullptr ? file->position : 0;
}

bool LocalFileSystemPosix::SetLength(FileEntryData& entry, uint64_t length)
{
    if (length > static_cast<uint64_t>(INT64_MAX))
        return Fail(entry, EINVAL);
    LocalOpenFile* file = OpenFileOf(entry);
    int result;
    if (file != nullptr)
    {
        // Buffered bytes must reach the file before it is cut, or a later flush could write them
        // past the new end. The position is left as it is.
        fflush(file->stream);
        result = ftruncate(fileno(file->stream), static_cast<off_t>(length));
    }
    else
        result = truncate(ToAbsolute(entry.m_Path).c_str(), static_cast<off_t>(length));
    if (result != 0)
        return Fail(entry, errno);
    entry.m_LastError = kFsOk;
    return true;
}

uint64_t LocalFileSystemPosix::Size(FileEntryData& entry)
{
    struct stat status;
    LocalOpenFile* file = OpenFileOf(entry);
    int result;
    if (file != nullptr)
    {
        // fstat does not see bytes still in the stream's buffer. After a seek no flush is needed,
        // as the seek has already written them.
        if (file->lastOperation == LocalOpenFile::kWriting)
            fflush(file->stream);
        result = fstat(fileno(file->stream), &status);
    }
    else
        result = stat(ToAbsolute(entry.m_Path).c_str(), &status);
    if (result != 0)
    {
        Fail(entry, errno);
        return 0;
    }
    return static_cast<uint64_t>(status.st_size);
}

bool LocalFileSystemPosix::CanHandle(const char*) const
{
    return true;
}

bool LocalFileSystemPosix::IsAbsoluteFilePath(const char* path) const
{
    return path != nullptr && path[0] == '/';
}

bool LocalFileSystemPosix::Parent(const FileEntryData& entry, ZeltaStr& parentPath)
{
    const char* slash = std::strrchr(entry.m_Path, '/');
    if (slash == nullptr)
        return false;
    // "/a/b" gives "/a", and "/a" gives "/" because a slash at the start is kept.
    parentPath.assign(entry.m_Path, slash == entry.m_Path ? 1 : static_cast<size_t>(slash - entry.m_Path));
    return true;
}

const char* LocalFileSystemPosix::Filename(const FileEntryData& entry)
{
    const char* slash = std::strrchr(entry.m_Path, '/');
    return slash != nullptr ? slash + 1 : entry.m_Path;
}

bool LocalFileSystemPosix::SetFlags(FileEntryData&, uint32_t, uint32_t)
{
    return true;
}

bool LocalFileSystemPosix::CreateAsFile(FileEntryData& entry)
{
    FILE* stream = fopen(ToAbsolute(entry.m_Path).c_str(), "w");
    if (stream == nullptr)
        return Fail(entry, errno);
    fclose(stream);
    entry.m_LastError = kFsOk;
    return true;
}

bool LocalFileSystemPosix::CreateAsDir(FileEntryData& entry)
{
    // Creates one level: a missing parent gives kFsNotFound, and an existing directory gives
    // kFsFailed.
    if (mkdir(ToAbsolute(entry.m_Path).c_str(), 0755) != 0)
        return Fail(entry, errno);
    entry.m_LastError = kFsOk;
    return true;
}
