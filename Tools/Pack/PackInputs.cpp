/*
 * Collects the files to be packed and reads them back piece by piece. AddPackInput turns one
 * argument into list entries, walking folders, and AddFile records path, size and identity for
 * each file. PackInputReader later opens an entry and checks its type again on the open
 * descriptor, since the list and the reading lie apart in time. LooksLikeSerializedFile works on
 * bytes alone and judges a file by the header at its start.
 */
#include "Tools/Pack/PackInputs.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Runtime/Serialize/SerializedFileFormat.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Tools/Common/ToolPaths.h"
#include "Tools/Common/ToolText.h"

namespace
{
const char* DescribeType(mode_t mode)
{
    if (S_ISFIFO(mode))
        return "a FIFO";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device";
    if (S_ISSOCK(mode))
        return "a socket";
    if (S_ISDIR(mode))
        return "a folder";
    return "not a regular file";
}

// Shared by the check while gathering and the one after opening, so both refuse a file in the same
// words.
ZeltaStr NotRegular(const ZeltaStr& path, mode_t mode)
{
    return "'" + EscapeName(path) + "' is " + DescribeType(mode) + "; only regular files are packed";
}

bool AddFile(const ZeltaStr& path, const ZeltaStr& nodePath, PackInputList& inputs, ZeltaStr& error)
{
    // stat follows symbolic links, so a link to a regular file is accepted and recorded with the
    // target's size and identity.
    struct stat info;
    if (stat(path.c_str(), &info) != 0)
    {
        error = "cannot read input '" + EscapeName(path) + "': " + std::strerror(errno);
        return false;
    }
    if (!S_ISREG(info.st_mode))
    {
        error = NotRegular(path, info.st_mode);
        return false;
    }
    // Device and inode identify the file whatever its path looks like; zelta-pack compares them
    // with those of the output.
    inputs.push_back({path, nodePath, uint64_t(info.st_size), info.st_dev, info.st_ino});
    return true;
}

// Built by shifts, so the result does not depend on the host's byte order: 00 00 01 02 gives 258.
uint32_t ReadBigEndian32(const uint8_t* bytes)
{
    return uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
}
} // namespace

bool AddPackInput(const char* argument, PackInputList& inputs, ZeltaStr& error)
{
    ZeltaStr path(argument);
    // "assets/" and "assets" must act alike, as the last component and the paths below the folder
    // are taken from this text. A lone "/" is kept.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    struct stat info;
    if (stat(path.c_str(), &info) != 0)
    {
        error = "cannot read input '" + EscapeName(path) + "': " + std::strerror(errno);
        return false;
    }
    if (!S_ISDIR(info.st_mode))
        return AddFile(path, GetLastPathNameComponent(path), inputs, error);
    FileEntryInfoArray infos;
    if (!GetFileSystem().Enumerate(path.c_str(), infos, true, kSkipDirectories))
    {
        error = "cannot list the folder '" + EscapeName(path) + "'";
        return false;
    }
    for (const FileEntryInfo& info : infos)
    {
        if (info.isDirectory)
            continue;
        const ZeltaStr full(info.path);
        // Node paths are relative to the folder.
        const ZeltaStr nodePath = GetPathBelowFolder(path, full);
        // An empty node path would give the file no name in the archive, so this is an error and
        // not skipped.
        if (nodePath.empty())
        {
            error = "cannot place '" + EscapeName(full) + "' below '" + EscapeName(path) + "'";
            return false;
        }
        // The first bad file ends the whole call. Entries added before it stay in the list, so a
        // caller must not go on with the list after false.
        if (!AddFile(full, nodePath, inputs, error))
            return false;
    }
    return true;
}

PackInputReader::~PackInputReader()
{
    // Also covers an Open that failed after the descriptor was obtained.
    if (m_Descriptor >= 0)
        close(m_Descriptor);
}

bool PackInputReader::Open(const PackInput& input, ZeltaStr& error)
{
    // Without O_NONBLOCK, opening a FIFO for reading would wait for a writer. O_NOCTTY keeps a
    // terminal from becoming the controlling one. Call Open once per reader, as the old descriptor
    // is overwritten.
    m_Descriptor = open(input.diskPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    struct stat info;
    if (m_Descriptor < 0 || fstat(m_Descriptor, &info) != 0)
    {
        error = "cannot open '" + EscapeName(input.diskPath) + "': " + std::strerror(errno);
        return false;
    }
    // The path may have been replaced since it was gathered.
    if (!S_ISREG(info.st_mode))
    {
        error = NotRegular(input.diskPath, info.st_mode);
        return false;
    }
    // Non-blocking mode was needed just for the opening; it is removed so that Read waits for data
    // as usual.
    const int flags = fcntl(m_Descriptor, F_GETFL);
    if (flags < 0 || fcntl(m_Descriptor, F_SETFL, flags & ~O_NONBLOCK) != 0)
    {
        error = "cannot read '" + EscapeName(input.diskPath) + "': " + std::strerror(errno);
        return false;
    }
    return true;
}

bool PackInputReader::Read(void* buffer, size_t size, size_t* got, ZeltaStr& error)
{
    // Repeats a read that a signal interrupted. A short count is passed on as it is, so callers
    // must continue until they get 0.
    for (;;)
    {
        const ssize_t count = read(m_Descriptor, buffer, size);
        if (count >= 0)
        {
            *got = size_t(count);
            return true;
        }
        if (errno != EINTR)
        {
            error = std::strerror(errno);
            return false;
        }
    }
}

bool LooksLikeSerializedFile(const uint8_t* head, size_t headSize, uint64_t fileSize)
{
    if (headSize < kSerializedFileHeaderSize || fileSize < kSerializedFileHeaderSize)
        return false;
    const uint32_t metadataSize = ReadBigEndian32(head);
    const uint32_t storedSize = ReadBigEndian32(head + 4);
    const uint32_t version = ReadBigEndian32(head + 8);
    const uint32_t dataOffset = ReadBigEndian32(head + 12);
    // The stored size has 32 bits and must equal the real one, so a file of 4 GiB or more does not
    // match.
    if (version < uint32_t(kSerializedFileOldestVersion) ||
        version > uint32_t(kSerializedFileCurrentVersion) || storedSize != fileSize || metadataSize == 0)
        return false;
    // Versions below 9 are judged without the endianness byte and the data offset. The first
    // comparison keeps the subtraction after it from wrapping.
    if (version < 9)
        return metadataSize <= storedSize && storedSize - metadataSize >= 12;
    const uint8_t endianness = head[16];
    return endianness <= 1 && metadataSize <= storedSize - kSerializedFileHeaderSize &&
           dataOffset <= storedSize;
}
