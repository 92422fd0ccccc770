#pragma once
// Values shared by every file-system handler and its callers: error codes, open permissions, seek
// origins, open behaviours, lock modes, copy and move flags, enumeration records and their filters.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/Allocator/STLAllocator.h"

// The size of every path buffer, terminator included: paths hold at most kMaxFilePathLength
// characters. A longer path is refused (kFsFailed), never cut to a different file's name.
inline constexpr size_t kFilePathBufferSize = 1040;
inline constexpr size_t kMaxFilePathLength = kFilePathBufferSize - 1;

// The last error of an entry. The numbers are part of the contract with callers.
enum FileSystemError : int32_t
{
    kFsOk = 0,
    kFsNotFound = 1,
    kFsAccessDenied = 9,
    kFsCrossDevice = 10,
    kFsFailed = 14,
    kFsNotSupported = 15,
};

enum FilePermission : int32_t
{
    kReadPermission = 0,
    kWritePermission = 1,     // create or truncate
    kReadWritePermission = 2, // create if missing
    kAppendPermission = 3,    // create if missing, positioned at the end
};

// Any origin other than kFileOriginCurrent and kFileOriginEnd counts from the start.
enum FileOrigin : int32_t
{
    kFileOriginBegin = 1,
    kFileOriginCurrent = 2,
    kFileOriginEnd = 3,
};

// How an open treats what it finds at the path.
enum FileBehaviour : uint32_t
{
    kFileBehaviourNone = 0,
    // Loaders open paths named by the data they read: only a regular file may be opened, so that a
    // FIFO or device there can neither block the loading thread nor feed it endless data.
    kFileBehaviourRegularFilesOnly = 1 << 0,
    // Writers of temporary files: the file is created, and the open fails when anything already has
    // the name, a symbolic link included (never followed). Not with the read permission.
    kFileBehaviourCreateNew = 1 << 1,
};

// Advisory lock operations (the values of the POSIX flock operations).
enum FileLockMode : int32_t
{
    kFileLockShared = 1,
    kFileLockExclusive = 2,
    kFileLockUnlock = 8,
};

// Flags of FileSystemEntry::CopyTo, Move and MoveByCopying.
enum FileCopyFlags : uint32_t
{
    kFileCopyNone = 0,
    kFileCopyDeleteTarget = 0x1, // the target is deleted (recursively) first
    kFileCopyBackupTarget = 0x2, // Move keeps an existing target as "<target>.bak" until it succeeds
    kFileCopyIfExists = 0x4,     // a file source counts as copied when its handler reports it existing
};

// Each flag leaves matching entries out of an enumeration.
enum FileEnumerationFlag : uint32_t
{
    kEnumerateAll = 0,
    kSkipHiddenFiles = 0x02,
    kSkipHiddenDirectories = 0x04,
    kSkipFiles = 0x08,       // files that are not hidden
    kSkipDirectories = 0x10, // directories that are not hidden
    kSkipBlacklisted = 0x20, // names starting with ".", "cvs" in any case, names ending in "~"
    kSkipTemporary = 0x40,   // files (not directories) ending in ".tmp" in any case
};

// Flags of memory-file nodes (SetFlags).
enum FileEntryFlag : uint32_t
{
    kFileFlagHidden = 0x4,
};

// One entry found by an enumeration.
struct FileEntryInfo
{
    char path[kFilePathBufferSize] = {}; // the full path
    int64_t lastModified = 0;            // seconds since the epoch
    bool isDirectory = false;
    bool isSymLink = false;
    bool isHidden = false;
};

typedef std::vector<FileEntryInfo, stl_allocator<FileEntryInfo, kMemFileId>> FileEntryInfoArray;

// True when an entry with these properties is left out by the enumeration flags. `name` is the
// last path component.
bool IsFileEntryFiltered(const char* name, bool isDirectory, bool isHidden, uint32_t flags);
// True when a recursive enumeration leaves out everything below a directory: hidden directories
// with kSkipHiddenDirectories, blacklisted names with kSkipBlacklisted. kSkipDirectories leaves
// out only the directory's own entry, so that a recursive walk can list the files of all levels.
bool IsFileEntrySubtreeFiltered(const char* name, bool isHidden, uint32_t flags);
