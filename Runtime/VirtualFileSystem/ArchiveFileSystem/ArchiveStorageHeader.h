#pragma once
// Reading and writing the header, blocks info and directory of archives. Readers return
// kArchiveReadOk, kArchiveReadFailed (short, truncated or inconsistent data) or kArchiveReadUnsupported
// (an unknown or unsupported layout), and log the reason.
#include <cstdint>

#include "Runtime/Core/ZeltaStr.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveByteStream.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveDataSource.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveStorageTypes.h"

enum ArchiveReadResult
{
    kArchiveReadOk = 0,
    kArchiveReadFailed = 1,
    kArchiveReadUnsupported = -1,
};

inline constexpr size_t kMaxArchivePathLength = 1024;

namespace ArchiveStorageHeader
{
bool IsArchiveFile(ArchiveDataSource& source, uint64_t offset = 0);
int ReadHeaderSignature(ArchiveDataSource& source, uint64_t offset, ZeltaStr& signature);

// The current layout ("ZeltaFS", or "ZeltaWeb" with format version 6, which sets
// kArchiveOldWebPluginCompatibility and reads as "ZeltaFS").
int ReadHeader(ArchiveDataSource& source, uint64_t offset, Header& header);
int ReadBlocksInfo(ArchiveByteReader& reader, BlocksInfo& blocksInfo);
int ReadDirectoryInfo(ArchiveByteReader& reader, DirectoryInfo& directory);
// Header, then the blocks info (decompressed when the flags say so) and the directory that follows the
// blocks in it, whatever kArchiveBlocksAndDirectoryInfoCombined says.
int ReadHeaderAndBlocksInfo(ArchiveDataSource& source, uint64_t offset, Header& header,
                            BlocksInfo& blocksInfo, DirectoryInfo& directory);

void WriteHeader(ArchiveByteWriter& writer, const Header& header);
void WriteBlocksInfo(ArchiveByteWriter& writer, const BlocksInfo& blocksInfo);
void WriteDirectoryInfo(ArchiveByteWriter& writer, const DirectoryInfo& directory);

// Size of the header fields on disk: measured while reading when known, otherwise computed from the
// strings (a 9-byte signature with kArchiveOldWebPluginCompatibility).
uint64_t GetHeaderSize(const Header& header);
uint64_t GetBlocksInfoSize(const BlocksInfo& blocksInfo);
uint64_t GetDirectoryInfoSize(const DirectoryInfo& directory);
// Relative to the archive start; false when the position is not known (blocks info at the end of an
// archive whose total size is 0) or impossible.
bool GetBlocksInfoOffset(const Header& header, uint64_t* offset);
uint64_t GetDataOffset(const Header& header);

// Blocks must lie inside the archive (before dataEnd, relative to the archive start), every node inside
// the uncompressed data, and every node path must be usable as part of a mount path. Logs the first
// fault found.
int ValidateContents(const BlocksInfo& blocksInfo, const DirectoryInfo& directory, uint64_t dataOffset,
                     uint64_t dataEnd, const char* name);
// Relative, not empty, and no ".." component, with '\' taken as the separator it becomes when opened.
bool IsSafeNodePath(const ZeltaStr& path);
} // namespace ArchiveStorageHeader
