/*
 * Walks the block list in step with the incoming bytes. Feed cuts each piece at block boundaries
 * and hands the part to one of three feeders chosen by the block's compression. Their output meets
 * again in Store, which lets a pending directory see the bytes, appends them to the creator and
 * counts them. A block is left only when its compressed bytes are used up and its output count
 * matches the declared size. The first failure is kept, and later calls to Feed return false at
 * once.
 */
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveStorageConverterStream.h"

#include <cstring>

#include "Runtime/Utilities/StringFormat.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveLegacyHeader.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveStorageCreator.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveStorageHeader.h"

namespace
{
// Upper bound on what one Decode call may produce, so the memory for a streamed block does not
// grow with its size.
constexpr size_t kWindowSize = 64 * 1024;
// Compressed data may be a little larger than what it holds; LZ4 stays within 1/255 plus 16 bytes,
// LZMA within a few percent. Anything beyond this is not a real block.
constexpr uint64_t kMaxGatheredBlockSize = uint64_t(kMaxChunkBlockSize) + kMaxChunkBlockSize / 8;

// Also false for stored blocks, which need no decoding; Feed therefore tests for those first and
// leaves only streamed LZMA to its last branch.
bool IsDecodedWhole(const StorageBlock& block)
{
    const CompressionType compression = block.GetCompression();
    return compression != kCompressionNone && !(block.IsStreamed() && compression == kCompressionLzma);
}
} // namespace

ArchiveConversionStream::ArchiveConversionStream(const StorageBlockList& blocks,
                                                 ArchiveStorageCreator& creator,
                                                 ArchiveDirectoryPlacement directory)
    : m_Blocks(blocks), m_Creator(creator), m_DirectoryPending(directory == kArchiveLegacyDirectoryInData)
{
    // The total bounds both the directory's own size and the ranges of the nodes it lists.
    for (const StorageBlock& block : blocks)
        m_UncompressedTotal += block.uncompressedSize;
}

// Works on a copy: Store still appends the same bytes to the creator, so the directory stays part
// of the converted data and node offsets need no shift. True also means "not enough bytes yet".
bool ArchiveConversionStream::GatherDirectory(const uint8_t* data, size_t size)
{
    // A directory larger than the biggest blocks info allowed is not a real one.
    const uint64_t limit =
        m_UncompressedTotal < kMaxBlocksInfoSize ? m_UncompressedTotal : kMaxBlocksInfoSize;
    // Cannot go below zero, because every insertion is cut to the room that was left.
    const uint64_t room = limit - m_DirectoryBytes.size();
    const size_t take = size_t(room < size ? room : size);
    m_DirectoryBytes.insert(m_DirectoryBytes.end(), data, data + take);
    const bool atLimit = m_DirectoryBytes.size() == limit;
    // Trying at doubling sizes keeps byte-by-byte feeding from rescanning the directory each time.
    if (m_DirectoryBytes.size() < m_NextDirectoryAttempt && !atLimit)
        return true;
    // If the first piece has 10 bytes, it is tried at once and the next attempt waits for 64
    // bytes, then 128, then 256. Reaching the limit forces a last attempt whatever this value
    // says.
    m_NextDirectoryAttempt = m_DirectoryBytes.size() * 2 > 64 ? m_DirectoryBytes.size() * 2 : 64;
    ArchiveByteReader reader(m_DirectoryBytes.data(), m_DirectoryBytes.size());
    // The legacy parser logs nothing and fails alike on too few bytes and on a forged count, so only
    // the limit tells the two apart.
    if (!ArchiveLegacyHeader::ReadDirectory(reader, m_UncompressedTotal, m_Directory))
        return atLimit ? Fail(ZeltaStr("Archive directory does not fit in its data.")) : true;
    for (const ArchiveNode& node : m_Directory.nodes)
    {
        // Subtracting instead of adding offset and size avoids a wrapped sum, and the first test
        // keeps the subtraction from going negative. With a total of 100, a node at 90 of size 20
        // is refused, as 20 exceeds 10.
        if (node.offset > m_UncompressedTotal || node.size > m_UncompressedTotal - node.offset ||
            !ArchiveStorageHeader::IsSafeNodePath(node.path))
            return Fail(Format("Archive node '%s' is not valid.", node.path.c_str()));
        m_Creator.AddNode(node);
    }
    m_DirectoryPending = false;
    // Swapping with an empty buffer gives the memory back, which clear would not do.
    ArchiveByteBuffer().swap(m_DirectoryBytes);
    return true;
}

ZeltaStr ArchiveConversionStream::CheckBlocks(const StorageBlockList& blocks)
{
    for (size_t i = 0; i < blocks.size(); ++i)
    {
        const StorageBlock& block = blocks[i];
        if (!IsSupportedArchiveCompression(block.GetCompression()))
            return Format("Decompressing this format (%d) is not supported on this platform.",
                          int(block.GetCompression()));
        // Only blocks decoded whole are bounded, since both their input and output are allocated
        // in full.
        if (IsDecodedWhole(block) &&
            (block.uncompressedSize > kMaxChunkBlockSize || block.compressedSize > kMaxGatheredBlockSize))
            return Format(
                "Archive block %u of %u compressed and %u uncompressed bytes is too large to convert.",
                unsigned(i), block.compressedSize, block.uncompressedSize);
        // A block with no output is exempt: a streamed one of 3 bytes never starts the decoder and
        // still ends with matching counts.
        if (block.GetCompression() == kCompressionLzma && block.uncompressedSize > 0 &&
            block.compressedSize < kLzmaPropertiesSize)
            return Format("LZMA archive block %u is too small for its properties.", unsigned(i));
    }
    return ZeltaStr();
}

// Returns false so that callers can return its result directly. They pass an inner failure up
// without calling it again, which keeps the original reason.
bool ArchiveConversionStream::Fail(const ZeltaStr& message)
{
    m_Failed = true;
    m_Error = message;
    return false;
}

bool ArchiveConversionStream::Store(const uint8_t* data, size_t size)
{
    if (size == 0)
        return true;
    // Must precede the append, so that a bad directory stops the piece that completes it from
    // being stored.
    if (m_DirectoryPending && !GatherDirectory(data, size))
        return false;
    if (!m_Creator.AppendData(data, size))
        return Fail(Format("Unable to store block %u of the converted archive.", unsigned(m_BlockIndex)));
    m_BlockOutput += size;
    return true;
}

void ArchiveConversionStream::NextBlock()
{
    ++m_BlockIndex;
    m_BlockInput = 0;
    m_BlockOutput = 0;
    // Makes the next LZMA stream block collect its own properties and begin anew.
    m_DecoderStarted = false;
    // Gathered blocks can be large; keep no more than a chunk's worth between blocks.
    if (m_Gathered.capacity() > ArchiveStorageCreator::kDefaultChunkSize * 2)
        ArchiveByteBuffer().swap(m_Gathered);
    else
        m_Gathered.clear();
}

bool ArchiveConversionStream::Feed(const uint8_t* data, size_t size, size_t* consumed)
{
    *consumed = 0;
    if (m_Failed)
        return false;
    // Empty blocks take no bytes; step over them before and after each piece.
    while (!IsComplete() && m_Blocks[m_BlockIndex].compressedSize == 0 &&
           m_Blocks[m_BlockIndex].uncompressedSize == 0)
        NextBlock();
    while (*consumed < size && !IsComplete())
    {
        const StorageBlock& block = m_Blocks[m_BlockIndex];
        const uint64_t left = block.compressedSize - m_BlockInput;
        // No feeder sees bytes of the following block. With 70 of 100 compressed bytes taken and a
        // piece of 50, 30 are offered here and 20 go to the next block.
        const size_t offer = size_t(left < size - *consumed ? left : size - *consumed);
        size_t used = 0;
        bool ok;
        if (block.GetCompression() == kCompressionNone)
            ok = FeedStored(data + *consumed, offer, &used);
        else if (IsDecodedWhole(block))
            ok = FeedWhole(data + *consumed, offer, &used);
        else
            ok = FeedLzmaStream(data + *consumed, offer, &used);
        *consumed += used;
        // Counted before the result is checked, so the totals include the bytes a failing feeder
        // took.
        m_Consumed += used;
        m_BlockInput += used;
        if (!ok)
            return false;
        if (m_BlockInput == block.compressedSize)
        {
            // The decoder may still hold output after taking its last input, so it is drained
            // before the sizes are compared.
            if (block.GetCompression() == kCompressionLzma && !IsDecodedWhole(block) && !FinishLzmaStream())
                return false;
            // Also catches a stored block whose two sizes differ.
            if (m_BlockOutput != block.uncompressedSize)
                return Fail(Format("Archive block %u decoded to %llu bytes instead of %u.",
                                   unsigned(m_BlockIndex), (unsigned long long)m_BlockOutput,
                                   block.uncompressedSize));
            NextBlock();
            while (!IsComplete() && m_Blocks[m_BlockIndex].compressedSize == 0 &&
                   m_Blocks[m_BlockIndex].uncompressedSize == 0)
                NextBlock();
        }
        else if (used == 0)
            return Fail(Format("Archive block %u stopped decoding.", unsigned(m_BlockIndex)));
    }
    return true;
}

bool ArchiveConversionStream::FeedStored(const uint8_t* data, size_t size, size_t* used)
{
    *used = size;
    return Store(data, size);
}

bool ArchiveConversionStream::FeedWhole(const uint8_t* data, size_t size, size_t* used)
{
    const StorageBlock& block = m_Blocks[m_BlockIndex];
    m_Gathered.insert(m_Gathered.end(), data, data + size);
    *used = size;
    // The gathered size can reach compressedSize but not pass it, because Feed limits the offer.
    if (m_Gathered.size() < block.compressedSize)
        return true;
    ArchiveByteBuffer output(block.uncompressedSize);
    if (!DecompressArchiveBlock(block.GetCompression(), m_Gathered.data(), m_Gathered.size(), output.data(),
                                output.size(), &m_Lzma))
        return Fail(
            Format("Failed to decompress archive block %u while converting.", unsigned(m_BlockIndex)));
    return Store(output.data(), output.size());
}

bool ArchiveConversionStream::FeedLzmaStream(const uint8_t* data, size_t size, size_t* used)
{
    const StorageBlock& block = m_Blocks[m_BlockIndex];
    *used = 0;
    while (m_BlockInput + *used < kLzmaPropertiesSize && *used < size)
    {
        // m_BlockInput is advanced only after this method returns, so the position is the sum of
        // both. If pieces hold 2 bytes each, the second one starts at index 2.
        m_Properties[m_BlockInput + *used] = data[*used];
        ++*used;
    }
    if (m_BlockInput + *used < kLzmaPropertiesSize)
        return true;
    // Reached even when the piece ended with the last property byte, so the decoder is ready for
    // either the next piece or FinishLzmaStream.
    if (!m_DecoderStarted)
    {
        if (!m_Lzma.Begin(m_Properties, block.uncompressedSize))
            return Fail(Format("Failed to start decoding archive block %u while converting.",
                               unsigned(m_BlockIndex)));
        m_DecoderStarted = true;
        m_Window.resize(kWindowSize);
    }
    while (*used < size)
    {
        const uint64_t wanted = block.uncompressedSize - m_BlockOutput;
        if (wanted == 0)
        {
            // The data is complete; what follows in the block (an end marker) is not needed.
            *used = size;
            return true;
        }
        size_t taken = 0, produced = 0;
        bool ended = false;
        // Keeps output from passing the declared size: a block of 150,000 bytes is produced in
        // windows of at most 65,536, and the last is cut to what remains.
        const size_t room = size_t(wanted < kWindowSize ? wanted : kWindowSize);
        if (!m_Lzma.Decode(data + *used, size - *used, &taken, m_Window.data(), room, &produced, &ended))
            return Fail(
                Format("Failed to decompress archive block %u while converting.", unsigned(m_BlockIndex)));
        *used += taken;
        // Comes before the tests on ended, which rely on m_BlockOutput including these bytes.
        if (!Store(m_Window.data(), produced))
            return false;
        if (ended && m_BlockOutput < block.uncompressedSize)
            return Fail(
                Format("LZMA stream of archive block %u ends before its data.", unsigned(m_BlockIndex)));
        if (ended)
        {
            *used = size;
            return true;
        }
        // Without this, a decoder that neither takes nor produces anything would loop forever.
        if (taken == 0 && produced == 0)
            return Fail(Format("Archive block %u stopped decoding.", unsigned(m_BlockIndex)));
    }
    return true;
}

bool ArchiveConversionStream::FinishLzmaStream()
{
    const StorageBlock& block = m_Blocks[m_BlockIndex];
    // A decoder that was never started has nothing to drain and no window to write to.
    while (m_DecoderStarted && m_BlockOutput < block.uncompressedSize)
    {
        const uint64_t wanted = block.uncompressedSize - m_BlockOutput;
        size_t taken = 0, produced = 0;
        bool ended = false;
        const size_t room = size_t(wanted < kWindowSize ? wanted : kWindowSize);
        if (!m_Lzma.Decode(nullptr, 0, &taken, m_Window.data(), room, &produced, &ended))
            return Fail(
                Format("Failed to decompress archive block %u while converting.", unsigned(m_BlockIndex)));
        if (!Store(m_Window.data(), produced))
            return false;
        // Leaves the verdict to the size test below, since the final output may have completed the
        // block.
        if (produced == 0 || ended)
            break;
    }
    if (m_BlockOutput < block.uncompressedSize)
        return Fail(Format("LZMA stream of archive block %u ends before its data.", unsigned(m_BlockIndex)));
    return true;
}
