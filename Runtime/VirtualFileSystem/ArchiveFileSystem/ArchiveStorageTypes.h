#pragma once
// The records of an archive: header, storage blocks and directory nodes, as read from and written to
// archive files.
#include <cstdint>
#include <vector>

#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/Core/ZeltaStr.h"

enum CompressionType
{
    kCompressionNone = 0,
    kCompressionLzma = 1,
    kCompressionLz4 = 2,
    kCompressionLz4HC = 3,
    kCompressionCount = 4,
};

// Header flags word.
enum ArchiveFlags : uint32_t
{
    kArchiveCompressionTypeMask = 0x3F,
    kArchiveBlocksAndDirectoryInfoCombined = 0x40,
    kArchiveBlocksInfoAtTheEnd = 0x80,
    kArchiveOldWebPluginCompatibility = 0x100,
};

// Storage block flags.
enum StorageBlockFlags : uint16_t
{
    kStorageBlockCompressionTypeMask = 0x3F,
    kStorageBlockStreamed = 0x40,
};

// Node flags.
enum ArchiveNodeFlags : uint32_t
{
    kArchiveNodeDirectory = 0x1,
    kArchiveNodeDeleted = 0x2,
    kArchiveNodeSerializedFile = 0x4,
};

inline constexpr uint32_t kArchiveFormatVersion = 6;
inline constexpr char kArchiveSignatureFS[] = "ZeltaFS";
inline constexpr char kArchiveSignatureWeb[] = "ZeltaWeb";
inline constexpr char kArchiveSignatureRaw[] = "ZeltaRaw";
inline constexpr char kArchiveSignatureArchive[] = "ZeltaArchive";
inline constexpr char kArchiveMinimumPlayerVersion[] = "5.x.x";

// Limits that keep a malformed archive from asking for huge buffers. Real archives stay far below:
// blocks info and directory of tens of thousands of files take a few megabytes, and chunk blocks are
// written at 128 KiB.
inline constexpr uint32_t kMaxBlocksInfoSize = 64u * 1024 * 1024;
inline constexpr uint32_t kMaxChunkBlockSize = 64u * 1024 * 1024;
inline constexpr size_t kMaxArchiveStringLength = 255;

struct StorageBlock
{
    uint32_t uncompressedSize = 0;
    uint32_t compressedSize = 0;
    uint16_t flags = 0;

    CompressionType GetCompression() const
    {
        return static_cast<CompressionType>(flags & kStorageBlockCompressionTypeMask);
    }
    bool IsStreamed() const { return (flags & kStorageBlockStreamed) != 0; }
};

struct ArchiveNode
{
    uint64_t offset = 0;
    uint64_t size = 0;
    uint32_t flags = 0;
    ZeltaStr path;
};

using StorageBlockList = std::vector<StorageBlock, stl_allocator<StorageBlock, kMemArchiveId>>;
using ArchiveNodeList = std::vector<ArchiveNode, stl_allocator<ArchiveNode, kMemArchiveId>>;

struct BlocksInfo
{
    uint8_t hash[16] = {};
    StorageBlockList blocks;
};

struct DirectoryInfo
{
    ArchiveNodeList nodes;
};

namespace ArchiveStorageHeader
{
struct Header
{
    ZeltaStr signature;
    uint32_t version = 0;
    ZeltaStr minimumPlayerVersion;
    ZeltaStr engineVersion;
    uint64_t size = 0;
    uint32_t compressedBlocksInfoSize = 0;
    uint32_t uncompressedBlocksInfoSize = 0;
    uint32_t flags = 0;
    // Bytes from the archive start to the end of the header fields, as measured while reading; for the
    // older layouts, the start of the data.
    uint64_t headerSize = 0;

    CompressionType GetBlocksInfoCompression() const
    {
        return static_cast<CompressionType>(flags & kArchiveCompressionTypeMask);
    }
};
} // namespace ArchiveStorageHeader
