/*
 * Reads, writes, measures and checks the parts of an archive that describe its data: the header,
 * the block list and the node directory. ReadHeaderAndBlocksInfo drives reading: it parses the
 * header, locates the info section, decodes it into a buffer and hands one reader first to
 * ReadBlocksInfo and then to ReadDirectoryInfo. The Write functions produce the same fields in the
 * same order, and the size functions count them, so a change to one layout has to be made in all
 * three. ValidateContents is a separate step that compares the parsed tables with the real extent
 * of the data.
 */
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveStorageHeader.h"

#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/StringFormat.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveCodec.h"

namespace ArchiveStorageHeader
{
namespace
{
// The longest possible current header: a 9-byte signature, two bounded strings and the fixed fields.
constexpr size_t kMaxHeaderBytes = 9 + 4 + 2 * (kMaxArchiveStringLength + 1) + 24;
constexpr size_t kStackBufferSize = 2000;
// Offset and size of 8 bytes each and flags of 4; the path and its terminator come on top.
constexpr size_t kNodeFixedSize = 20;

// Accepts more signatures than ReadHeader does, so a file recognized by IsArchiveFile can still be
// reported as unsupported when its header is read.
bool IsKnownSignature(const ZeltaStr& signature)
{
    return signature == kArchiveSignatureFS || signature == kArchiveSignatureWeb ||
           signature == kArchiveSignatureRaw || signature == kArchiveSignatureArchive;
}
} // namespace

int ReadHeaderSignature(ArchiveDataSource& source, uint64_t offset, ZeltaStr& signature)
{
    char buffer[16] = {};
    size_t bytesRead = 0;
    if (!source.ReadAt(offset, sizeof(buffer), buffer, &bytesRead))
        return kArchiveReadFailed;
    ArchiveByteReader reader(buffer, bytesRead);
    signature = reader.ReadString(sizeof(buffer) - 1);
    // No terminator was found. If the source gave fewer than 16 bytes it simply ended too early;
    // with a full buffer the text is too long to be a signature.
    if (reader.Failed())
        return bytesRead < sizeof(buffer) ? kArchiveReadFailed : kArchiveReadUnsupported;
    return kArchiveReadOk;
}

bool IsArchiveFile(ArchiveDataSource& source, uint64_t offset)
{
    ZeltaStr signature;
    return ReadHeaderSignature(source, offset, signature) == kArchiveReadOk && IsKnownSignature(signature);
}

int ReadHeader(ArchiveDataSource& source, uint64_t offset, Header& header)
{
    // Big enough for the longest header, so one read suffices. Near the end of a small file fewer
    // bytes arrive, and the reader is limited to those.
    uint8_t buffer[kMaxHeaderBytes];
    size_t bytesRead = 0;
    if (!source.ReadAt(offset, sizeof(buffer), buffer, &bytesRead))
        return kArchiveReadFailed;
    ArchiveByteReader reader(buffer, bytesRead);
    header.signature = reader.ReadString(15);
    header.version = reader.ReadU32();
    if (reader.Failed())
        return kArchiveReadFailed;
    // The web signature is accepted with version 6 alone, and the remaining fields are then read
    // exactly as for the FS signature.
    const bool webCompatible = header.signature == kArchiveSignatureWeb && header.version == 6;
    if (header.signature != kArchiveSignatureFS && !webCompatible)
        return kArchiveReadUnsupported;
    if (header.version > kArchiveFormatVersion)
    {
        ErrorString(Format("Archive format version %u is not supported.", header.version));
        return kArchiveReadUnsupported;
    }
    header.minimumPlayerVersion = reader.ReadString(kMaxArchiveStringLength);
    header.engineVersion = reader.ReadString(kMaxArchiveStringLength);
    header.size = reader.ReadU64();
    header.compressedBlocksInfoSize = reader.ReadU32();
    header.uncompressedBlocksInfoSize = reader.ReadU32();
    header.flags = reader.ReadU32();
    // With a full buffer there was room for the longest permitted header, so a failure means a
    // string over its limit and not a file cut short.
    if (reader.Failed())
        return bytesRead < sizeof(buffer) ? kArchiveReadFailed : kArchiveReadUnsupported;
    // The header ends where the flags field ended, whatever the signature's length on disk was.
    header.headerSize = reader.Position();
    // From here on callers see a single signature. The flag remembers the conversion, and
    // headerSize already holds the length measured with the signature that is on disk.
    if (webCompatible)
    {
        header.signature = kArchiveSignatureFS;
        header.flags |= kArchiveOldWebPluginCompatibility;
    }
    // BuildInfo stores the section plainly when compression does not shrink it, so a larger
    // compressed size marks a broken header.
    if (header.uncompressedBlocksInfoSize < header.compressedBlocksInfoSize)
    {
        ErrorString("Archive blocks info is larger compressed than uncompressed.");
        return kArchiveReadUnsupported;
    }
    // As the compressed size is no larger than this one, the limit bounds both, and with them the
    // memory that ReadHeaderAndBlocksInfo requests.
    if (header.uncompressedBlocksInfoSize > kMaxBlocksInfoSize)
    {
        ErrorString(Format("Archive blocks info of %u bytes exceeds the limit of %u bytes.",
                           header.uncompressedBlocksInfoSize, kMaxBlocksInfoSize));
        return kArchiveReadUnsupported;
    }
    if (!IsSupportedArchiveCompression(header.GetBlocksInfoCompression()))
    {
        ErrorString(Format("Decompressing this format (%d) is not supported on this platform.",
                           int(header.GetBlocksInfoCompression())));
        return kArchiveReadUnsupported;
    }
    return kArchiveReadOk;
}

int ReadBlocksInfo(ArchiveByteReader& reader, BlocksInfo& blocksInfo)
{
    reader.ReadBytes(blocksInfo.hash, sizeof(blocksInfo.hash));
    const uint32_t count = reader.ReadU32();
    // Each entry takes 10 bytes: two sizes of 4 and flags of 2. Checking before the resize keeps a
    // false count from causing a huge allocation. The product needs 64 bits: 500000000 entries
    // make 5000000000 bytes, which would wrap to 705032704 in 32 bits.
    if (reader.Failed() || uint64_t(count) * 10 > reader.Remaining())
    {
        ErrorString("Archive block count does not fit in its blocks info.");
        return kArchiveReadFailed;
    }
    blocksInfo.blocks.resize(count);
    for (StorageBlock& block : blocksInfo.blocks)
    {
        block.uncompressedSize = reader.ReadU32();
        block.compressedSize = reader.ReadU32();
        block.flags = reader.ReadU16();
        if (!IsSupportedArchiveCompression(block.GetCompression()))
        {
            ErrorString(Format("Decompressing this format (%d) is not supported on this platform.",
                               int(block.GetCompression())));
            return kArchiveReadUnsupported;
        }
        // Plain data is used as stored, without a decoder that could bridge a difference, so both
        // sizes have to agree.
        if (block.GetCompression() == kCompressionNone && block.uncompressedSize != block.compressedSize)
        {
            ErrorString("Uncompressed archive block has two different sizes.");
            return kArchiveReadFailed;
        }
    }
    return reader.Failed() ? kArchiveReadFailed : kArchiveReadOk;
}

int ReadDirectoryInfo(ArchiveByteReader& reader, DirectoryInfo& directory)
{
    const uint32_t count = reader.ReadU32();
    // A node takes at least 21 bytes, the fixed fields and an empty path's terminator, so 3 nodes
    // need 63 bytes or more. This is a lower bound only; longer paths can still run out of input,
    // hence the check inside the loop.
    if (reader.Failed() || uint64_t(count) * (kNodeFixedSize + 1) > reader.Remaining())
    {
        ErrorString("Archive node count does not fit in its directory.");
        return kArchiveReadFailed;
    }
    directory.nodes.resize(count);
    for (ArchiveNode& node : directory.nodes)
    {
        node.offset = reader.ReadU64();
        node.size = reader.ReadU64();
        node.flags = reader.ReadU32();
        node.path = reader.ReadString(kMaxArchivePathLength);
        if (reader.Failed())
        {
            ErrorString("Archive node path does not end inside its directory.");
            return kArchiveReadFailed;
        }
    }
    return kArchiveReadOk;
}

// The outputs are to be used only when kArchiveReadOk is returned, since a failure partway leaves
// them partly filled. Block totals, node ranges and node paths are not checked here; that is the
// work of ValidateContents.
int ReadHeaderAndBlocksInfo(ArchiveDataSource& source, uint64_t offset, Header& header,
                            BlocksInfo& blocksInfo, DirectoryInfo& directory)
{
    int result = ReadHeader(source, offset, header);
    if (result != kArchiveReadOk)
        return result;
    uint64_t blocksInfoOffset = 0;
    if (!GetBlocksInfoOffset(header, &blocksInfoOffset))
    {
        ErrorString("Archive blocks info position is unknown.");
        return kArchiveReadUnsupported;
    }
    // An offset at or past the end of the source gives 0 instead of a wrapped, enormous
    // difference.
    const uint64_t available = source.GetSize() > offset ? source.GetSize() - offset : 0;
    // The second comparison subtracts only after the first has shown that it cannot go below zero.
    // With 1000 bytes available and the info at 900, a section of 200 bytes is refused because 200
    // > 100.
    if (blocksInfoOffset > available || header.compressedBlocksInfoSize > available - blocksInfoOffset)
    {
        ErrorString("Archive blocks info lies outside the file.");
        return kArchiveReadFailed;
    }

    // Small sections are decoded on the stack; larger ones in temporary memory.
    uint8_t stackBuffer[kStackBufferSize];
    const size_t compressedSize = header.compressedBlocksInfoSize;
    const size_t uncompressedSize = header.uncompressedBlocksInfoSize;
    const CompressionType compression = header.GetBlocksInfoCompression();
    // A plain section is parsed where it was read and needs one buffer; a compressed one needs
    // input and output side by side. So 1800 plain bytes stay on the stack, while 600 compressed
    // and 1500 uncompressed bytes make 2100 and go to temporary memory.
    const size_t needed =
        compression == kCompressionNone ? compressedSize : compressedSize + uncompressedSize;
    uint8_t* memory = needed <= sizeof(stackBuffer)
                          ? stackBuffer
                          : static_cast<uint8_t*>(ZELTA_MALLOC(kMemTempAlloc, needed));
    uint8_t* compressed = memory;
    uint8_t* uncompressed = compression == kCompressionNone ? memory : memory + compressedSize;
    // The steps form one chain that sets result instead of returning, so that control reaches the
    // release of the temporary memory below in each case.
    if (!ReadExactly(source, offset + blocksInfoOffset, compressedSize, compressed))
    {
        ErrorString("Unable to read archive blocks info.");
        result = kArchiveReadFailed;
    }
    else if (compression == kCompressionNone && compressedSize != uncompressedSize)
    {
        // The buffer of a plain section holds compressedSize bytes, but the reader is given
        // uncompressedSize; without this test it could run past the end.
        ErrorString("Uncompressed archive blocks info has two different sizes.");
        result = kArchiveReadFailed;
    }
    else if (compression != kCompressionNone &&
             !DecompressArchiveBlock(compression, compressed, compressedSize, uncompressed, uncompressedSize,
                                     nullptr))
    {
        ErrorString("Failed to decompress archive blocks info.");
        result = kArchiveReadFailed;
    }
    else
    {
        ArchiveByteReader reader(uncompressed, uncompressedSize);
        // The node list always follows the blocks in this layout. The combined flag is what the older
        // layouts' readers set and says nothing here: writers leave it clear.
        result = ReadBlocksInfo(reader, blocksInfo);
        // The directory has no offset of its own: it starts where the reader stopped after the
        // last block, so it can be read only if the block list was read in full.
        if (result == kArchiveReadOk)
            result = ReadDirectoryInfo(reader, directory);
    }
    if (memory != stackBuffer)
        ZELTA_FREE(kMemTempAlloc, memory);
    return result;
}

// The order and widths must match ReadHeader and the sum in GetHeaderSize; the creator also relies
// on the length depending on the strings alone.
void WriteHeader(ArchiveByteWriter& writer, const Header& header)
{
    writer.WriteString(header.signature);
    writer.WriteU32(header.version);
    writer.WriteString(header.minimumPlayerVersion);
    writer.WriteString(header.engineVersion);
    writer.WriteU64(header.size);
    writer.WriteU32(header.compressedBlocksInfoSize);
    writer.WriteU32(header.uncompressedBlocksInfoSize);
    // The compatibility flag records how a header was read and is masked out of what is written.
    writer.WriteU32(header.flags & ~uint32_t(kArchiveOldWebPluginCompatibility));
}

// Takes 16 bytes of hash, 4 of count and 10 per block, the layout that ReadBlocksInfo expects and
// GetBlocksInfoSize counts.
void WriteBlocksInfo(ArchiveByteWriter& writer, const BlocksInfo& blocksInfo)
{
    writer.WriteBytes(blocksInfo.hash, sizeof(blocksInfo.hash));
    writer.WriteU32(uint32_t(blocksInfo.blocks.size()));
    for (const StorageBlock& block : blocksInfo.blocks)
    {
        writer.WriteU32(block.uncompressedSize);
        writer.WriteU32(block.compressedSize);
        writer.WriteU16(block.flags);
    }
}

void WriteDirectoryInfo(ArchiveByteWriter& writer, const DirectoryInfo& directory)
{
    writer.WriteU32(uint32_t(directory.nodes.size()));
    for (const ArchiveNode& node : directory.nodes)
    {
        writer.WriteU64(node.offset);
        writer.WriteU64(node.size);
        writer.WriteU32(node.flags);
        writer.WriteString(node.path);
    }
}

uint64_t GetHeaderSize(const Header& header)
{
    // A length measured by ReadHeader comes first, because a converted header no longer carries
    // the signature it had on disk. With 0 there the length is worked out from the strings.
    if (header.headerSize != 0)
        return header.headerSize;
    const uint64_t signatureSize = (header.flags & kArchiveOldWebPluginCompatibility)
                                       ? sizeof(kArchiveSignatureWeb)
                                       : header.signature.size() + 1;
    // Each string counts one byte more for its terminator. A signature of 7 characters with
    // versions of 5 and 10 characters gives 8 + 4 + 6 + 11 + 8 + 4 + 4 + 4 = 49.
    return signatureSize + 4 + header.minimumPlayerVersion.size() + 1 + header.engineVersion.size() + 1 + 8 +
           4 + 4 + 4;
}

uint64_t GetBlocksInfoSize(const BlocksInfo& blocksInfo)
{
    // The fixed 20 bytes are the hash and the block count, so 3 blocks make 50 bytes in
    // uncompressed form.
    return 20 + 10 * uint64_t(blocksInfo.blocks.size());
}

uint64_t GetDirectoryInfoSize(const DirectoryInfo& directory)
{
    // Starts with the 4-byte node count. One node with a path of 10 characters adds 20 + 1 + 10 =
    // 31, for 35 in all.
    uint64_t size = 4;
    for (const ArchiveNode& node : directory.nodes)
        size += kNodeFixedSize + 1 + node.path.size();
    return size;
}

bool GetBlocksInfoOffset(const Header& header, uint64_t* offset)
{
    if (header.flags & kArchiveBlocksInfoAtTheEnd)
    {
        // A size of 0 is what the creator puts into a reserved header, so an archive whose header
        // was not filled in is refused here. The last comparison keeps the info from overlapping
        // the header. On false, *offset is left untouched.
        if (header.size == 0 || header.size < header.compressedBlocksInfoSize ||
            header.size - header.compressedBlocksInfoSize < GetHeaderSize(header))
            return false;
        *offset = header.size - header.compressedBlocksInfoSize;
        return true;
    }
    *offset = GetHeaderSize(header);
    return true;
}

uint64_t GetDataOffset(const Header& header)
{
    if (header.flags & kArchiveBlocksInfoAtTheEnd)
        return GetHeaderSize(header);
    // Blocks follow the info as it is stored, so the compressed size counts here and not the
    // uncompressed one.
    return GetHeaderSize(header) + header.compressedBlocksInfoSize;
}

bool IsSafeNodePath(const ZeltaStr& path)
{
    // Checked in the form the file-entry layer opens: it turns every '\' into '/', so "..\x" climbs.
    ZeltaStr opened(path);
    // Works on a copy, so the caller's path keeps its separators. "a\b" becomes "a/b" and passes,
    // while "\a" becomes "/a" and fails as an absolute path.
    ConvertSeparatorsToZelta(opened);
    return !opened.empty() && opened[0] != '/' && !HasParentPathNameComponent(opened);
}

// dataOffset and dataEnd bound the stored block data in the same coordinates; name serves the
// messages only. The first problem found ends the check.
int ValidateContents(const BlocksInfo& blocksInfo, const DirectoryInfo& directory, uint64_t dataOffset,
                     uint64_t dataEnd, const char* name)
{
    // The sums are 64-bit: fewer than 2^32 blocks with sizes below 2^32 cannot overflow them.
    uint64_t compressedTotal = 0;
    uint64_t uncompressedTotal = 0;
    for (const StorageBlock& block : blocksInfo.blocks)
    {
        compressedTotal += block.compressedSize;
        uncompressedTotal += block.uncompressedSize;
        const CompressionType compression = block.GetCompression();
        // Chunk blocks and LZ4 stream blocks are decoded whole into memory; LZMA stream blocks are decoded
        // in windows and need no such limit.
        const bool decodedWhole =
            compression != kCompressionNone && (!block.IsStreamed() || compression != kCompressionLzma);
        // The creator keeps to the same limit, in BeginBlock for chunks and in AppendData for LZ4
        // streams. Plain blocks are exempt as they need no decoding.
        if (decodedWhole && block.uncompressedSize > kMaxChunkBlockSize)
        {
            ErrorString(Format("Archive block of %u bytes exceeds the limit of %u bytes: %s",
                               block.uncompressedSize, kMaxChunkBlockSize, name));
            return kArchiveReadFailed;
        }
        if (compression == kCompressionLzma && block.uncompressedSize > 0 &&
            block.compressedSize < kLzmaPropertiesSize)
        {
            ErrorString(Format("LZMA archive block is too small for its properties: %s", name));
            return kArchiveReadFailed;
        }
    }
    // The order matters, as the difference would wrap if dataOffset lay past dataEnd. Blocks may
    // end before dataEnd; only running over it is an error.
    if (dataOffset > dataEnd || compressedTotal > dataEnd - dataOffset)
    {
        ErrorString(Format("Archive blocks extend past the end of the archive data: %s", name));
        return kArchiveReadFailed;
    }
    for (const ArchiveNode& node : directory.nodes)
    {
        // Node positions count through the uncompressed data of all blocks in a row. Subtracting
        // avoids an overflow of offset plus size: of 1000 bytes in total, a node at 900 with size
        // 200 fails since 200 > 100, while an empty node at 1000 passes.
        if (node.offset > uncompressedTotal || node.size > uncompressedTotal - node.offset)
        {
            ErrorString(
                Format("Archive node '%s' lies outside the archive data: %s", node.path.c_str(), name));
            return kArchiveReadFailed;
        }
        if (!IsSafeNodePath(node.path))
        {
            ErrorString(
                Format("Archive node path '%s' is not a plain relative path: %s", node.path.c_str(), name));
            return kArchiveReadFailed;
        }
    }
    return kArchiveReadOk;
}
} // namespace ArchiveStorageHeader
