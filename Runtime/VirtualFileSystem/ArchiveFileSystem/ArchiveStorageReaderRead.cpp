// The read paths of ArchiveStorageReader: plain blocks straight from the file, chunk blocks decoded
// whole into the shared cache, stream blocks decoded forward in windows.
#include <algorithm>
#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/StringFormat.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveLegacyHeader.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveStorageReader.h"

namespace
{
// Uncompressed bytes decoded per step and kept for nearby reads. Larger reads at the decoder's
// position bypass the window.
constexpr size_t kStreamWindowSize = 64 * 1024;
constexpr size_t kStreamInputSize = 64 * 1024;
} // namespace

bool ArchiveStorageReader::ReadSource(uint64_t position, size_t size, void* out)
{
    // The lock covers both the open and the read, so MakeStorageUnused cannot close the source
    // between them. It also means that reads of one archive's file run one at a time.
    Mutex::AutoLock lock(m_AccessorMutex);
    if (!m_SourceOpen)
        m_SourceOpen = m_Source && m_Source->Open();
    return m_SourceOpen && ReadExactly(*m_Source, m_Offset + position, size, out);
}

bool ArchiveStorageReader::ReadCompressed(uint32_t blockIndex, uint64_t position, size_t size, void* out)
{
    // The position is relative to the archive start; ReadSource adds m_Offset.
    const uint64_t base = m_DataOffset + m_CompressedStarts[blockIndex];
    if (!(m_WebStreamSizeField && blockIndex == 0))
        return ReadSource(base + position, size, out);
    // The legacy stream's size field sits after the properties; the block's bytes skip it.
    uint8_t* bytes = static_cast<uint8_t*>(out);
    // Assuming LZMA's usual 5 property bytes and the 8-byte field, a read of 10 bytes at position
    // 3 takes 2 bytes at base + 3 and the other 8 at base + 13.
    if (position < kLzmaPropertiesSize)
    {
        const size_t head = std::min<uint64_t>(size, kLzmaPropertiesSize - position);
        if (!ReadSource(base + position, head, bytes))
            return false;
        bytes += head;
        size -= head;
        position += head;
    }
    // A read that ended within the properties, such as the one in RestartStream, has nothing left
    // to fetch.
    return size == 0 ||
           ReadSource(base + position + ArchiveLegacyHeader::kWebStreamSizeFieldBytes, size, bytes);
}

ArchiveReaderStatus ArchiveStorageReader::Read(uint64_t offset, uint64_t size, void* buffer,
                                               uint64_t* bytesRead)
{
    *bytesRead = 0;
    const uint64_t total = GetUncompressedSize();
    // An empty read succeeds at any offset, while a read starting exactly at the end reports end
    // of data.
    if (offset >= total)
        return size == 0 ? kArchiveReaderOk : kArchiveReaderEndOfData;
    // A read that crosses the end is shortened and still returns kArchiveReaderOk, so callers must
    // compare bytesRead with what they asked for.
    if (size > total - offset)
        size = total - offset;
    // The block holding offset: the last one starting at or before it.
    size_t block = std::upper_bound(m_UncompressedStarts.begin(), m_UncompressedStarts.end(), offset) -
                   m_UncompressedStarts.begin() - 1;
    uint8_t* out = static_cast<uint8_t*>(buffer);
    const size_t blockCount = m_BlocksInfo.blocks.size();
    while (size > 0 && block < blockCount)
    {
        const uint64_t inBlock = offset - m_UncompressedStarts[block];
        const uint64_t blockSize = m_BlocksInfo.blocks[block].uncompressedSize;
        // With blocks of 100 and 50 bytes, a read of 40 at offset 80 takes 20 bytes from the first
        // block and 20 from the start of the second. An empty block gives a count of 0 and is
        // passed over.
        const size_t count = static_cast<size_t>(std::min<uint64_t>(size, blockSize - inBlock));
        if (count > 0)
        {
            const ArchiveReaderStatus status = ReadBlockRange(uint32_t(block), inBlock, count, out);
            // bytesRead then counts only the blocks finished before this one, even if part of the
            // failed block reached the buffer.
            if (status != kArchiveReaderOk)
                return status;
        }
        out += count;
        offset += count;
        size -= count;
        *bytesRead += count;
        ++block;
    }
    return kArchiveReaderOk;
}

ArchiveReaderStatus ArchiveStorageReader::ReadBlockRange(uint32_t blockIndex, uint64_t offset, size_t size,
                                                         uint8_t* out)
{
    const StorageBlock& block = m_BlocksInfo.blocks[blockIndex];
    const CompressionType compression = block.GetCompression();
    // In an uncompressed block, an offset in the data is also an offset in the stored bytes, so
    // any range can be read directly without the cache.
    if (compression == kCompressionNone)
        return ReadCompressed(blockIndex, offset, size, out) ? kArchiveReaderOk : kArchiveReaderFileError;
    // LZ4 has no stream form that can be decoded in pieces: an LZ4 stream block is one LZ4 block.
    if (block.IsStreamed() && compression == kCompressionLzma)
        return ReadStreamRange(blockIndex, offset, size, out);
    // LZMA chunks are left to ReadChunkRange even when read whole, because they decode with the
    // decoder held in a cache slot and this path passes none. The result is not cached, so a later
    // partial read of the block decodes it again.
    if (offset == 0 && size == block.uncompressedSize && compression != kCompressionLzma)
    {
        // A read of the whole block decodes straight into the caller's buffer.
        uint8_t* input = static_cast<uint8_t*>(ZELTA_MALLOC(kMemTempAlloc, block.compressedSize));
        ArchiveReaderStatus status = kArchiveReaderOk;
        // Failures are recorded in status instead of returned at once, so that the temporary input
        // is freed on each path.
        if (!ReadCompressed(blockIndex, 0, block.compressedSize, input))
            status = kArchiveReaderFileError;
        else if (!DecompressArchiveBlock(compression, input, block.compressedSize, out, size, nullptr))
            status = kArchiveReaderDecoderError;
        ZELTA_FREE(kMemTempAlloc, input);
        if (status == kArchiveReaderDecoderError)
            ErrorString(Format("Failed to decompress archive block %u: %s", blockIndex, GetName()));
        return status;
    }
    return ReadChunkRange(blockIndex, offset, size, out);
}

ArchiveReaderStatus ArchiveStorageReader::FillChunk(uint32_t blockIndex, ArchiveCachedBlock& cached)
{
    const StorageBlock& block = m_BlocksInfo.blocks[blockIndex];
    // The buffers belong to the cache slot and are resized to fit this block.
    cached.input.resize(block.compressedSize);
    cached.data.resize(block.uncompressedSize);
    if (!ReadCompressed(blockIndex, 0, block.compressedSize, cached.input.data()))
        return kArchiveReaderFileError;
    if (!DecompressArchiveBlock(block.GetCompression(), cached.input.data(), block.compressedSize,
                                cached.data.data(), block.uncompressedSize, &cached.lzma))
    {
        ErrorString(Format("Failed to decompress archive block %u: %s", blockIndex, GetName()));
        return kArchiveReaderDecoderError;
    }
    // The window spans the whole block, which lets ReadChunkRange index the data by the offset
    // within the block.
    cached.windowOffset = 0;
    cached.windowSize = block.uncompressedSize;
    return kArchiveReaderOk;
}

ArchiveReaderStatus ArchiveStorageReader::ReadChunkRange(uint32_t blockIndex, uint64_t offset, size_t size,
                                                         uint8_t* out)
{
    bool needsFill = false;
    ArchiveCachedBlock* cached = m_Cache.AcquireChunk(int32_t(blockIndex), &needsFill);
    if (needsFill)
    {
        const ArchiveReaderStatus status = FillChunk(blockIndex, *cached);
        // The cache is told the outcome whether or not the fill worked. After a failure the slot
        // is released with the failed flag, and each path releases it exactly once.
        m_Cache.FinishFill(cached, status == kArchiveReaderOk);
        if (status != kArchiveReaderOk)
        {
            m_Cache.Release(cached, true);
            return status;
        }
    }
    // The bytes belong to the slot, so they are copied out before it is released.
    std::memcpy(out, cached->data.data() + offset, size);
    m_Cache.Release(cached, false);
    return kArchiveReaderOk;
}

ArchiveReaderStatus ArchiveStorageReader::RestartStream(uint32_t blockIndex, ArchiveCachedBlock& cached)
{
    const StorageBlock& block = m_BlocksInfo.blocks[blockIndex];
    uint8_t properties[kLzmaPropertiesSize];
    // LZMA can only be decoded from the start of its stream, so going back means reading the
    // properties again and setting up the decoder afresh.
    if (!ReadCompressed(blockIndex, 0, kLzmaPropertiesSize, properties))
        return kArchiveReaderFileError;
    if (!cached.lzma.Begin(properties, block.uncompressedSize))
        return kArchiveReaderDecoderError;
    // The properties count as consumed, so the next fetch starts right after them. Equal input
    // position and size make DecodeForward fetch before it decodes, and the empty window at 0 puts
    // the decoder at the start of the block.
    cached.compressedConsumed = kLzmaPropertiesSize;
    cached.inputPosition = 0;
    cached.inputSize = 0;
    cached.windowOffset = 0;
    cached.windowSize = 0;
    return kArchiveReaderOk;
}

ArchiveReaderStatus ArchiveStorageReader::DecodeForward(uint32_t blockIndex, ArchiveCachedBlock& cached,
                                                        uint8_t* out, size_t count)
{
    const StorageBlock& block = m_BlocksInfo.blocks[blockIndex];
    cached.input.resize(kStreamInputSize);
    size_t done = 0;
    while (done < count)
    {
        // Input left over from an earlier call is used up first, since the decoder continues from
        // exactly that byte.
        if (cached.inputPosition == cached.inputSize)
        {
            const uint64_t left = block.compressedSize - cached.compressedConsumed;
            if (left == 0)
            {
                ErrorString(
                    Format("Archive stream block %u ends before its data: %s", blockIndex, GetName()));
                return kArchiveReaderDecoderError;
            }
            const size_t piece = static_cast<size_t>(std::min<uint64_t>(left, kStreamInputSize));
            if (!ReadCompressed(blockIndex, cached.compressedConsumed, piece, cached.input.data()))
                return kArchiveReaderFileError;
            // This counts bytes fetched, not bytes decoded. Assuming 5 property bytes, a block of
            // 100,000 compressed bytes moves it from 5 to 65,541 and then to 100,000.
            cached.compressedConsumed += piece;
            cached.inputPosition = 0;
            cached.inputSize = piece;
        }
        size_t consumed = 0, produced = 0;
        bool ended = false;
        const bool ok = cached.lzma.Decode(cached.input.data() + cached.inputPosition,
                                           cached.inputSize - cached.inputPosition, &consumed, out + done,
                                           count - done, &produced, &ended);
        cached.inputPosition += consumed;
        done += produced;
        // Besides a decoder error, this rejects a stream that ends before count bytes are out, and
        // a step that neither consumes nor produces anything, which would otherwise loop forever.
        // Ending exactly at count is fine.
        if (!ok || (ended && done < count) || (consumed == 0 && produced == 0))
        {
            ErrorString(Format("Failed to decompress archive stream block %u: %s", blockIndex, GetName()));
            return kArchiveReaderDecoderError;
        }
    }
    return kArchiveReaderOk;
}

ArchiveReaderStatus ArchiveStorageReader::DecodeNextWindow(uint32_t blockIndex, ArchiveCachedBlock& cached)
{
    const StorageBlock& block = m_BlocksInfo.blocks[blockIndex];
    // The decoder stands at the end of the old window, so the new one starts there. The size stays
    // 0 until decoding succeeds, so a partly filled buffer is not taken for valid data.
    cached.windowOffset += cached.windowSize;
    cached.windowSize = 0;
    // The last window may be shorter: a block of 150,000 bytes decodes as 65,536, 65,536 and
    // 18,928.
    const size_t target = static_cast<size_t>(
        std::min<uint64_t>(kStreamWindowSize, block.uncompressedSize - cached.windowOffset));
    cached.data.resize(kStreamWindowSize);
    const ArchiveReaderStatus status = DecodeForward(blockIndex, cached, cached.data.data(), target);
    if (status == kArchiveReaderOk)
        cached.windowSize = target;
    return status;
}

ArchiveReaderStatus ArchiveStorageReader::ReadStreamRange(uint32_t blockIndex, uint64_t offset, size_t size,
                                                          uint8_t* out)
{
    bool needsRestart = false;
    // The offset is passed along because a decoder only moves forward: a slot can serve this read
    // without a restart only if its window does not start beyond the offset.
    ArchiveCachedBlock* cached = m_Cache.AcquireStream(int32_t(blockIndex), offset, &needsRestart);
    ArchiveReaderStatus status = needsRestart ? RestartStream(blockIndex, *cached) : kArchiveReaderOk;
    while (status == kArchiveReaderOk && size > 0)
    {
        const uint64_t decoded = cached->windowOffset + cached->windowSize;
        // The size must exceed one window so that a full window can be copied back from the end of
        // the output. Reading 200,000 bytes at 65,536 leaves the kept window covering 200,000 up
        // to 265,536, which again ends at the decoder's position.
        if (offset == decoded && size > kStreamWindowSize)
        {
            // A large read at the decoder's position decodes straight into the caller's buffer; its last
            // window is kept so that reading just behind it again needs no restart.
            status = DecodeForward(blockIndex, *cached, out, size);
            if (status == kArchiveReaderOk)
            {
                cached->data.resize(kStreamWindowSize);
                std::memcpy(cached->data.data(), out + size - kStreamWindowSize, kStreamWindowSize);
                cached->windowOffset = offset + size - kStreamWindowSize;
                cached->windowSize = kStreamWindowSize;
            }
            break;
        }
        // Windows before the offset are decoded and dropped. After a restart, a read at 150,000
        // decodes three windows, and the third, starting at 131,072, holds the offset.
        if (offset >= decoded)
        {
            status = DecodeNextWindow(blockIndex, *cached);
            continue;
        }
        const size_t inWindow = static_cast<size_t>(offset - cached->windowOffset);
        // A read that runs past the window takes what is there. The next pass decodes another
        // window, or goes straight to the caller's buffer if more than a window is still wanted.
        const size_t count = std::min(size, cached->windowSize - inWindow);
        std::memcpy(out, cached->data.data() + inWindow, count);
        out += count;
        offset += count;
        size -= count;
    }
    // After a failure the decoder may have stopped partway, with its position no longer matching
    // the window, so the slot is released as failed.
    m_Cache.Release(cached, status != kArchiveReaderOk);
    return status;
}
