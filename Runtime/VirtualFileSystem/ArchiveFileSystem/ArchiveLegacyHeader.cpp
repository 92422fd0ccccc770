#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveLegacyHeader.h"

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/StringFormat.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveCodec.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveStorageHeader.h"

namespace ArchiveLegacyHeader
{
namespace
{
// Enough for the fixed fields and thousands of levels; real files have a handful.
constexpr size_t kMaxLegacyHeaderBytes = 64 * 1024;

bool IsSerializedFilePath(const ZeltaStr& path)
{
    const ZeltaStr extension = GetPathNameExtension(path);
    return extension.empty() || extension == "assets" || extension == "sharedAssets";
}
} // namespace

int ReadHeader(ArchiveDataSource& source, uint64_t offset, ArchiveStorageHeader::Header& header,
               BlocksInfo& blocksInfo, bool* webStream, bool* truncated)
{
    if (truncated)
        *truncated = false;
    ArchiveByteBuffer buffer(kMaxLegacyHeaderBytes);
    size_t bytesRead = 0;
    if (!source.ReadAt(offset, buffer.size(), buffer.data(), &bytesRead))
        return kArchiveReadFailed;
    ArchiveByteReader reader(buffer.data(), bytesRead);
    // A header that does not parse from the most bytes a header may take never will.
    const bool sourceEnded = bytesRead < buffer.size();
    header.signature = reader.ReadString(15);
    const bool web = header.signature == kArchiveSignatureWeb;
    if (!web && header.signature != kArchiveSignatureRaw)
        return kArchiveReadUnsupported;
    header.version = reader.ReadU32();
    if (header.version >= kArchiveFormatVersion)
        return kArchiveReadUnsupported;
    header.minimumPlayerVersion = reader.ReadString(kMaxArchiveStringLength);
    header.engineVersion = reader.ReadString(kMaxArchiveStringLength);
    if (header.version > 3)
        reader.Skip(16 + 4); // hash and checksum, carried but not checked
    reader.ReadU32();        // minimum streamed byte count
    const uint32_t dataStart = reader.ReadU32();
    const uint32_t levelsToDownload = reader.ReadU32();
    const uint32_t levelCount = reader.ReadU32();
    if (reader.Failed())
    {
        if (truncated)
            *truncated = sourceEnded;
        return kArchiveReadFailed;
    }
    // The level table is bounded by the largest header, not by the bytes present, so that a source
    // ending inside the table reads as truncated rather than as a forged count.
    if (levelCount == 0 || levelsToDownload > levelCount || uint64_t(levelCount) * 8 > kMaxLegacyHeaderBytes)
    {
        ErrorString(Format("Archive level count %u is not valid.", levelCount));
        return kArchiveReadFailed;
    }
    uint32_t compressedSize = 0;
    uint32_t uncompressedSize = 0;
    for (uint32_t i = 0; i < levelCount; ++i)
    {
        compressedSize = reader.ReadU32();
        uncompressedSize = reader.ReadU32();
    }
    header.size = header.version >= 2 ? reader.ReadU32() : 0;
    if (header.version > 2)
        reader.ReadU32(); // file-info header size
    if (reader.Failed())
    {
        if (truncated)
            *truncated = sourceEnded;
        return kArchiveReadFailed;
    }
    if (dataStart < reader.Position())
    {
        ErrorString("Archive header size is smaller than its header.");
        return kArchiveReadFailed;
    }
    header.headerSize = dataStart;
    header.flags = kArchiveBlocksAndDirectoryInfoCombined;
    header.compressedBlocksInfoSize = 0;
    header.uncompressedBlocksInfoSize = 0;

    StorageBlock block;
    block.uncompressedSize = uncompressedSize;
    if (web)
    {
        if (compressedSize < kLzmaPropertiesSize + kWebStreamSizeFieldBytes)
        {
            ErrorString("Archive stream is too small for its properties.");
            return kArchiveReadFailed;
        }
        block.compressedSize = compressedSize - kWebStreamSizeFieldBytes;
        block.flags = uint16_t(kStorageBlockStreamed | uint16_t(kCompressionLzma));
    }
    else
    {
        if (compressedSize != uncompressedSize)
        {
            ErrorString("Uncompressed archive block has two different sizes.");
            return kArchiveReadFailed;
        }
        block.compressedSize = compressedSize;
        block.flags = uint16_t(kStorageBlockStreamed | uint16_t(kCompressionNone));
    }
    blocksInfo.blocks.assign(1, block);
    *webStream = web;
    return kArchiveReadOk;
}

bool ReadDirectory(ArchiveByteReader& reader, uint64_t dataSize, DirectoryInfo& directory)
{
    const uint32_t count = reader.ReadU32();
    // Each node takes at least a terminator and two sizes.
    if (reader.Failed() || uint64_t(count) * 9 > dataSize)
        return false;
    // Nodes are added as they are parsed, so memory follows the bytes actually present.
    directory.nodes.clear();
    for (uint32_t i = 0; i < count; ++i)
    {
        ArchiveNode node;
        node.path = reader.ReadString(kMaxArchivePathLength);
        node.offset = reader.ReadU32();
        node.size = reader.ReadU32();
        if (reader.Failed())
            return false;
        node.flags = IsSerializedFilePath(node.path) ? uint32_t(kArchiveNodeSerializedFile) : 0u;
        directory.nodes.push_back(node);
    }
    return true;
}
} // namespace ArchiveLegacyHeader
