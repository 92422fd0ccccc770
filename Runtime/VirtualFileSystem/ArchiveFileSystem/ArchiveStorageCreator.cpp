/*
 * Turns appended bytes into compressed blocks and joins them with a header, a block list and a
 * node directory into one archive. Data gathers in m_Pending, is compressed by WriteBlock into
 * m_Compressed and goes through WriteData to a temporary file, while m_BlocksInfo records the
 * sizes and flags of each stored block. Finalize stores the last open block, settles the hash and
 * picks one of two layouts: either the info is appended and the reserved header overwritten, or a
 * second file is assembled. A failed compression or block write sets m_Failed, after which
 * appending, storing and finalizing are refused.
 */
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveStorageCreator.h"

#include <sys/random.h>

#include <atomic>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Core/EngineVersion.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/StringFormat.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveCodec.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveStorageHeader.h"
#include "Runtime/VirtualFileSystem/FileSystemEntry.h"

namespace
{
constexpr size_t kCopyPieceSize = 32 * 1024;
constexpr int kTemporaryNameAttempts = 16;

// Six letters or digits, random where the kernel can give randomness; the exclusive create keeps a
// guessed name harmless, the randomness only keeps a planted one from blocking the writer.
ZeltaStr TemporarySuffix()
{
    static const char kSymbols[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    static std::atomic<uint32_t> s_Counter{0};
    uint8_t bytes[6] = {};
    // GRND_NONBLOCK makes the call fail rather than wait when the kernel's pool is not ready yet;
    // a short or failed read falls back to the counter.
    if (getrandom(bytes, sizeof(bytes), GRND_NONBLOCK) != ssize_t(sizeof(bytes)))
    {
        // The counter gives successive calls in one process different starting values, and the
        // unsigned product simply wraps. The first fallback has count 0, so its suffix is
        // "aaaaaa"; a clash with another process is left to the exclusive create and the retry.
        const uint32_t count = s_Counter.fetch_add(1, std::memory_order_relaxed) * 2654435761u;
        for (size_t i = 0; i < sizeof(bytes); ++i)
            bytes[i] = uint8_t(count >> (i * 5));
    }
    ZeltaStr suffix;
    // The size less one leaves out the terminating null, so the remainder runs from 0 to 35: byte
    // 40 gives index 4, the letter 'e'.
    for (uint8_t byte : bytes)
        suffix += kSymbols[byte % (sizeof(kSymbols) - 1)];
    return suffix;
}

// Creates "<target>.tmp-XXXXXX" beside the target for writing, exclusively: whatever already has
// the name, a planted link included, is neither followed nor truncated. path receives the name
// (empty on failure).
bool CreateTemporaryBeside(const ZeltaStr& target, File& file, ZeltaStr& path)
{
    for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt)
    {
        path = target + ".tmp-" + TemporarySuffix();
        if (file.Open(path.c_str(), kWritePermission, kFileBehaviourCreateNew))
            return true;
        // Another name is worth trying only when this one was taken.
        const FileSystemEntry taken(path.c_str());
        // Links are asked about separately so that a name held by one also counts as taken. If
        // nothing has the name, the open failed for a reason that another suffix would not cure,
        // and the loop ends at once.
        if (!taken.Exists() && !taken.IsSymLink())
            break;
    }
    // The last name tried may belong to somebody else's file. Clearing it keeps DeleteIfNamed from
    // removing that file later.
    path.clear();
    return false;
}

void DeleteIfNamed(const ZeltaStr& path)
{
    if (!path.empty())
        FileSystemEntry(path.c_str()).Delete(false);
}

// Renames the finished temporary file over the target.
bool MoveIntoPlace(const ZeltaStr& temporary, const ZeltaStr& target)
{
    // The temporary file lies in the target's own directory, so the move is a rename within one
    // directory and not a copy. It must be closed before this point.
    FileSystemEntry from(temporary.c_str());
    FileSystemEntry to(target.c_str());
    if (from.AtomicMove(to))
        return true;
    ErrorString(Format("Unable to move the archive into place: '%s'", target.c_str()));
    // A file that could not be moved is of no further use, so it is removed here and callers need
    // only return false.
    from.Delete(false);
    return false;
}
} // namespace

// Failure to open or to reserve the header is not thrown: m_Failed stays set, and the first
// AppendData, BeginBlock or Finalize returns false because of it.
ArchiveStorageCreator::ArchiveStorageCreator(const char* path, bool blocksInfoAtTheEnd,
                                             CompressionType infoCompression)
    : m_Path(path), m_InfoAtTheEnd(blocksInfoAtTheEnd), m_InfoCompression(infoCompression)
{
    // Written beside the target and renamed over it when finished: a failed write leaves what was
    // at the target as it was.
    if (!CreateTemporaryBeside(m_Path, m_DataFile, m_DataPath))
    {
        ErrorString(Format("Unable to open final archive file for writing: %s", m_Path.c_str()));
        m_Failed = true;
        return;
    }
    if (m_InfoAtTheEnd)
    {
        // The header's size is known from its strings: reserve it and fill it in at the end.
        const ArchiveStorageHeader::Header header = MakeHeader(0, 0, 0, kCompressionNone);
        // The sizes and flags are fixed-width numbers, so zeros take as much room as the final
        // values. The strings come from the same constants in both calls of MakeHeader, which
        // keeps the reserved length exact.
        ArchiveByteBuffer bytes;
        ArchiveByteWriter writer(bytes);
        ArchiveStorageHeader::WriteHeader(writer, header);
        if (!m_DataFile.Write(bytes.data(), bytes.size()))
        {
            ErrorString(Format("Unable to reserve header in the archive file: '%s'", m_Path.c_str()));
            m_Failed = true;
        }
        // With the info at the end, m_DataSize counts the header too and grows into the size of
        // the whole archive. In the other layout it starts at 0 and counts blocks alone.
        m_DataSize = bytes.size();
    }
}

ArchiveStorageCreator::~ArchiveStorageCreator()
{
    // m_Finalized is set only after the archive has been moved into place, so a creator that
    // failed at any earlier step also cleans up here.
    if (!m_Finalized)
    {
        m_DataFile.Close();
        DeleteIfNamed(m_DataPath);
    }
}

// The previous block is stored before the arguments are checked. A call rejected for its chunk
// size or codec therefore leaves no block open, and a following AppendData would start a default
// LZ4 block.
bool ArchiveStorageCreator::BeginBlock(CompressionType compression, int level, uint32_t chunkSize)
{
    if (!StoreCurrentBlock())
        return false;
    if (chunkSize == 0 || chunkSize > kMaxChunkBlockSize)
    {
        ErrorString(
            Format("Archive chunk size %u must lie between 1 and %u bytes.", chunkSize, kMaxChunkBlockSize));
        return false;
    }
    if (!StartBlock(compression, level, false))
        return false;
    m_ChunkSize = chunkSize;
    // Chunk data is flushed as soon as it reaches chunkSize, so this one reservation covers the
    // largest size m_Pending takes in the block.
    m_Pending.reserve(chunkSize);
    return true;
}

bool ArchiveStorageCreator::BeginStreamBlock(CompressionType compression, int level)
{
    return StoreCurrentBlock() && StartBlock(compression, level, true);
}

// Callers must run StoreCurrentBlock first: bytes still in m_Pending are compressed with
// m_Compression, m_Level and m_Streamed, which are overwritten here.
bool ArchiveStorageCreator::StartBlock(CompressionType compression, int level, bool streamed)
{
    if (!IsSupportedArchiveCompression(compression))
    {
        ErrorString(
            Format("Compressing this format (%d) is not supported on this platform.", int(compression)));
        return false;
    }
    m_InBlock = true;
    m_Streamed = streamed;
    m_Compression = compression;
    m_Level = level;
    return true;
}

bool ArchiveStorageCreator::AppendData(const void* data, size_t size)
{
    if (m_Failed)
        return false;
    // Data appended with no block open goes into an LZ4 chunk block of the default chunk size, so
    // calling BeginBlock is optional.
    if (!m_InBlock && !BeginBlock(kCompressionLz4, 0))
        return false;
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    if (m_Streamed)
    {
        // A stream block is stored as one block: its sizes are 32-bit, and LZ4 decodes it whole.
        const uint64_t limit = m_Compression == kCompressionLzma || m_Compression == kCompressionNone
                                   ? UINT32_MAX
                                   : kMaxChunkBlockSize;
        // Checked before anything is copied or hashed, so a refused append leaves the block as it
        // was and does not set m_Failed.
        if (m_Pending.size() + size > limit)
        {
            ErrorString(Format("Archive stream block of %s data cannot exceed %llu bytes.",
                               GetArchiveCompressionName(m_Compression), (unsigned long long)limit));
            return false;
        }
        m_Pending.insert(m_Pending.end(), bytes, bytes + size);
        m_UncompressedSize += size;
        m_DataHash.Feed(bytes, size);
        return true;
    }
    // Cuts the input at chunk borders. With chunks of 131072 bytes, an append of 300000 bytes to
    // an empty buffer flushes two full chunks and leaves 37856 bytes pending.
    while (size > 0)
    {
        const size_t room = m_ChunkSize - m_Pending.size();
        const size_t take = size < room ? size : room;
        m_Pending.insert(m_Pending.end(), bytes, bytes + take);
        // The hash takes the plain bytes in the order they are appended, before compression, so
        // the codec chosen for a block does not affect it.
        m_DataHash.Feed(bytes, take);
        bytes += take;
        size -= take;
        m_UncompressedSize += take;
        // Flushing at exactly the full size guarantees that room is at least 1 on the next pass; a
        // full buffer left standing would make take 0 and the loop endless.
        if (m_Pending.size() == m_ChunkSize && !FlushChunk())
            return false;
    }
    return true;
}

bool ArchiveStorageCreator::WriteData(const void* data, size_t size)
{
    // A write that fails may have left part of its bytes behind, so the file cannot be continued:
    // m_Failed stops later calls, and m_DataSize grows only for complete writes.
    if (!m_DataFile.Write(data, size))
    {
        ErrorString(Format("Unable to write archive data to '%s'", m_DataPath.c_str()));
        m_Failed = true;
        return false;
    }
    m_DataSize += size;
    return true;
}

bool ArchiveStorageCreator::WriteBlock(const uint8_t* data, size_t size, bool streamed)
{
    // An empty block gets no entry in the block list, so beginning a block and storing it without
    // data leaves no trace in the archive.
    if (size == 0)
        return true;
    m_Compressed.clear();
    CompressionType used = m_Compression;
    if (!CompressArchiveBlock(m_Compression, m_Level, data, size, m_Compressed))
    {
        m_Failed = true;
        return false;
    }
    // Incompressible data is kept plain; a stream block stays what it was asked to be.
    if (!streamed && m_Compression != kCompressionNone && m_Compressed.size() >= size)
    {
        // The flags must name what was really stored. If 1000 bytes compress to 1000 or more, the
        // block is recorded as plain with both sizes 1000, and ReadBlocksInfo insists on equal
        // sizes for plain blocks.
        used = kCompressionNone;
        m_Compressed.assign(data, data + size);
    }
    StorageBlock block;
    block.uncompressedSize = uint32_t(size);
    block.compressedSize = uint32_t(m_Compressed.size());
    block.flags = uint16_t((streamed ? kStorageBlockStreamed : 0) | used);
    // The entries must follow the order of the block data in the file, since they hold sizes but
    // no offsets. An entry whose write then fails does no harm, because m_Failed keeps the list
    // from being written.
    m_BlocksInfo.blocks.push_back(block);
    return WriteData(m_Compressed.data(), m_Compressed.size());
}

bool ArchiveStorageCreator::FlushChunk()
{
    // A stream block is compressed as one piece when it is stored; cutting it here would split it.
    if (m_Streamed)
    {
        ErrorString("Compression buffer must not be used for the streamed block!");
        m_Failed = true;
        return false;
    }
    const bool ok = WriteBlock(m_Pending.data(), m_Pending.size(), false);
    m_Pending.clear();
    return ok;
}

bool ArchiveStorageCreator::StoreCurrentBlock()
{
    if (m_Failed)
        return false;
    if (!m_InBlock)
        return true;
    // The last chunk may be shorter than m_ChunkSize. For a stream block this is the one place
    // where its data is compressed.
    const bool ok = WriteBlock(m_Pending.data(), m_Pending.size(), m_Streamed);
    m_Pending.clear();
    m_InBlock = false;
    return ok;
}

ArchiveStorageHeader::Header ArchiveStorageCreator::MakeHeader(uint64_t totalSize, uint32_t compressed,
                                                               uint32_t uncompressed,
                                                               CompressionType infoCompression) const
{
    ArchiveStorageHeader::Header header;
    header.signature = kArchiveSignatureFS;
    header.version = kArchiveFormatVersion;
    header.minimumPlayerVersion = kArchiveMinimumPlayerVersion;
    header.engineVersion = kZeltaEngineVersion;
    header.size = totalSize;
    header.compressedBlocksInfoSize = compressed;
    header.uncompressedBlocksInfoSize = uncompressed;
    // The combined flag belongs to the older layouts: this one always holds the nodes in the blocks info.
    header.flags = uint32_t(infoCompression) | (m_InfoAtTheEnd ? uint32_t(kArchiveBlocksInfoAtTheEnd) : 0u);
    return header;
}

bool ArchiveStorageCreator::BuildInfo(ArchiveByteBuffer& stored, uint32_t* uncompressedSize,
                                      CompressionType* used) const
{
    ArchiveByteBuffer plain;
    ArchiveByteWriter writer(plain);
    // Both parts share one buffer and are compressed together. ReadHeaderAndBlocksInfo reads them
    // back in this order with a single reader.
    ArchiveStorageHeader::WriteBlocksInfo(writer, m_BlocksInfo);
    ArchiveStorageHeader::WriteDirectoryInfo(writer, m_Directory);
    if (plain.size() > kMaxBlocksInfoSize)
    {
        ErrorString(Format("Unable to write directory to archive file: '%s'", m_Path.c_str()));
        return false;
    }
    *uncompressedSize = uint32_t(plain.size());
    *used = m_InfoCompression;
    stored.clear();
    if (m_InfoCompression == kCompressionNone ||
        !CompressArchiveBlock(m_InfoCompression, 0, plain.data(), plain.size(), stored) ||
        stored.size() >= plain.size())
    {
        *used = kCompressionNone;
        // Failed compression is no error here: the plain form is stored instead. This also keeps
        // the stored size from exceeding the uncompressed one, which ReadHeader would refuse.
        stored = plain;
    }
    return true;
}

bool ArchiveStorageCreator::FinalizeWithInfoAtTheEnd(uint64_t* totalSize)
{
    ArchiveByteBuffer info;
    uint32_t uncompressed = 0;
    CompressionType used = kCompressionNone;
    if (!BuildInfo(info, &uncompressed, &used))
        return false;
    // Going through WriteData adds the info to m_DataSize, which must have happened before the
    // header is made from it.
    if (!WriteData(info.data(), info.size()))
    {
        ErrorString(Format("Unable to write directory to archive file: '%s'", m_Path.c_str()));
        return false;
    }
    ArchiveByteBuffer headerBytes;
    ArchiveByteWriter writer(headerBytes);
    // A header of 60 bytes, blocks of 1000 and info of 200 give a size of 1260, from which a
    // reader finds the info at 1260 - 200 = 1060.
    ArchiveStorageHeader::WriteHeader(writer,
                                      MakeHeader(m_DataSize, uint32_t(info.size()), uncompressed, used));
    // Writes at offset 0, over the reserved bytes. Closing belongs to the condition so that an
    // error reported only then still prevents the rename.
    if (!m_DataFile.Write(0, headerBytes.data(), headerBytes.size()) || !m_DataFile.Close())
    {
        ErrorString(Format("Unable to reserve header in the archive file: '%s'", m_Path.c_str()));
        return false;
    }
    if (!MoveIntoPlace(m_DataPath, m_Path))
        return false;
    *totalSize = m_DataSize;
    return true;
}

bool ArchiveStorageCreator::FinalizeWithInfoAfterHeader(uint64_t* totalSize)
{
    if (!m_DataFile.Close())
    {
        ErrorString(Format("Failed to close temporary archive file: '%s'", m_DataPath.c_str()));
        return false;
    }
    ArchiveByteBuffer info;
    uint32_t uncompressed = 0;
    CompressionType used = kCompressionNone;
    if (!BuildInfo(info, &uncompressed, &used))
        return false;
    ArchiveStorageHeader::Header header = MakeHeader(0, uint32_t(info.size()), uncompressed, used);
    // The size can be worked out only now that the info's stored length is known. m_DataSize holds
    // just the blocks in this layout, so the three parts add up without overlap.
    header.size = ArchiveStorageHeader::GetHeaderSize(header) + info.size() + m_DataSize;
    ArchiveByteBuffer headerBytes;
    ArchiveByteWriter writer(headerBytes);
    ArchiveStorageHeader::WriteHeader(writer, header);

    File out;
    ZeltaStr outPath;
    if (!CreateTemporaryBeside(m_Path, out, outPath))
    {
        ErrorString(Format("Unable to open final archive file for writing: %s", m_Path.c_str()));
        return false;
    }
    if (!WriteHeaderAndData(out, headerBytes, info))
    {
        out.Close();
        DeleteIfNamed(outPath);
        return false;
    }
    if (!MoveIntoPlace(outPath, m_Path))
        return false;
    // The blocks have been copied, so their file goes; until here it is kept, and on an earlier
    // failure the destructor removes it.
    DeleteIfNamed(m_DataPath);
    m_DataPath.clear();
    *totalSize = header.size;
    return true;
}

bool ArchiveStorageCreator::WriteHeaderAndData(File& out, const ArchiveByteBuffer& headerBytes,
                                               const ArchiveByteBuffer& info)
{
    if (!out.Write(headerBytes.data(), headerBytes.size()) || !out.Write(info.data(), info.size()))
    {
        ErrorString(Format("Unable to write directory to archive file: '%s'", m_Path.c_str()));
        return false;
    }
    File data;
    if (!data.Open(m_DataPath.c_str(), kReadPermission))
    {
        ErrorString(Format("Unable to process final block of to archive file: '%s'", m_Path.c_str()));
        return false;
    }
    ArchiveByteBuffer piece(kCopyPieceSize);
    // Copies by offset until m_DataSize bytes are through: 70000 bytes take reads of 32768, 32768
    // and 4464 when each read is full. A read of 0 bytes means the file is shorter than recorded
    // and must fail, or the loop would not end.
    for (uint64_t copied = 0; copied < m_DataSize;)
    {
        const uint64_t got = data.Read(copied, piece.data(), piece.size());
        if (got == 0 || !out.Write(piece.data(), got))
        {
            ErrorString(Format("Unable to process final block of to archive file: '%s'", m_Path.c_str()));
            return false;
        }
        copied += got;
    }
    if (!out.Close())
    {
        ErrorString(Format("Unable to write directory to archive file: '%s'", m_Path.c_str()));
        return false;
    }
    return true;
}

void ArchiveStorageCreator::SetDataHash(const uint8_t hash[16])
{
    for (size_t i = 0; i < sizeof(m_BlocksInfo.hash); ++i)
        m_BlocksInfo.hash[i] = hash[i];
    m_HashGiven = true;
}

bool ArchiveStorageCreator::Finalize(uint64_t* totalSize)
{
    *totalSize = 0;
    if (m_Finalized)
        return false;
    if (!StoreCurrentBlock())
    {
        ErrorString(Format("Unable to process final block of to archive file: '%s'", m_Path.c_str()));
        return false;
    }
    // Must come before either layout is written, as BuildInfo serializes m_BlocksInfo with its
    // hash. A hash set through SetDataHash is left alone.
    if (!m_HashGiven)
        m_DataHash.Digest(m_BlocksInfo.hash);
    const bool ok =
        m_InfoAtTheEnd ? FinalizeWithInfoAtTheEnd(totalSize) : FinalizeWithInfoAfterHeader(totalSize);
    m_Finalized = ok;
    return ok;
}

uint64_t ArchiveStorageCreator::GetEstimatedHeaderSize(uint64_t nodeCount, uint64_t pathBytes,
                                                       uint64_t dataSize, uint32_t chunkSize)
{
    const uint64_t chunks = chunkSize == 0 ? 1 : (dataSize + chunkSize - 1) / chunkSize;
    // After 64 bytes allowed for the header come 20 for hash and block count, 10 per block, 4 for
    // the node count and 21 per node plus its path. For 1 MiB in 128 KiB chunks, 2 nodes and 30
    // path bytes: 64 + 20 + 80 + 4 + 42 + 30 = 240.
    return 64 + 20 + 10 * chunks + 4 + nodeCount * 21 + pathBytes;
}
