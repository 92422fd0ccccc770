#pragma once
// The data area of a downloaded archive, fed in pieces of any size and re-stored through a creator as
// chunk blocks of the target compression. Stored blocks pass straight through, LZMA stream blocks are
// decoded forward in windows as their bytes arrive, and every other block is gathered whole and
// decoded at once.
#include <cstddef>
#include <cstdint>

#include "Runtime/Core/ZeltaStr.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveByteStream.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveCodec.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveStorageTypes.h"

class ArchiveStorageCreator;

// Where the directory of the archive being converted lies.
enum ArchiveDirectoryPlacement
{
    kArchiveDirectoryInBlocksInfo,
    // At the start of the uncompressed data, in the layout of the older "ZeltaWeb" and "ZeltaRaw" files.
    kArchiveLegacyDirectoryInData,
};

class ArchiveConversionStream
{
public:
    // blocks must have been checked (ArchiveStorageHeader::ValidateContents and CheckBlocks) and must
    // outlive the stream. A directory in the data is read from the first bytes of the uncompressed
    // data and handed to the creator.
    ArchiveConversionStream(const StorageBlockList& blocks, ArchiveStorageCreator& creator,
                            ArchiveDirectoryPlacement directory = kArchiveDirectoryInBlocksInfo);

    // The checks beyond ValidateContents that decoding a whole block needs: its compressed bytes are
    // gathered in memory, so their size is bounded like the output's. Returns an empty string when
    // the blocks are usable, else the reason.
    static ZeltaStr CheckBlocks(const StorageBlockList& blocks);

    // Consumes the bytes that belong to the blocks; consumed tells how many (fewer than size only
    // once every block is complete). False on corrupt data or a failed store; GetError says why.
    bool Feed(const uint8_t* data, size_t size, size_t* consumed);

    bool IsComplete() const { return m_BlockIndex >= m_Blocks.size(); }
    // Bytes of the data area consumed so far.
    uint64_t GetConsumed() const { return m_Consumed; }
    const ZeltaStr& GetError() const { return m_Error; }
    // The directory read from the data; complete once IsDirectoryRead.
    bool IsDirectoryRead() const { return !m_DirectoryPending; }
    const DirectoryInfo& GetDirectory() const { return m_Directory; }

private:
    bool FeedStored(const uint8_t* data, size_t size, size_t* used);
    bool FeedWhole(const uint8_t* data, size_t size, size_t* used);
    bool FeedLzmaStream(const uint8_t* data, size_t size, size_t* used);
    // Drains what the decoder still holds once the block's input is all given.
    bool FinishLzmaStream();
    bool Store(const uint8_t* data, size_t size);
    bool GatherDirectory(const uint8_t* data, size_t size);
    void NextBlock();
    bool Fail(const ZeltaStr& message);

    const StorageBlockList& m_Blocks;
    ArchiveStorageCreator& m_Creator;
    size_t m_BlockIndex = 0;
    // Compressed bytes of the current block taken so far, and uncompressed bytes stored of it.
    uint64_t m_BlockInput = 0;
    uint64_t m_BlockOutput = 0;
    uint64_t m_Consumed = 0;
    ArchiveByteBuffer m_Gathered;
    ArchiveByteBuffer m_Window;
    uint8_t m_Properties[kLzmaPropertiesSize] = {};
    bool m_DecoderStarted = false;
    ArchiveLzmaDecoder m_Lzma;
    bool m_DirectoryPending = false;
    ArchiveByteBuffer m_DirectoryBytes;
    size_t m_NextDirectoryAttempt = 0;
    uint64_t m_UncompressedTotal = 0;
    DirectoryInfo m_Directory;
    ZeltaStr m_Error;
    bool m_Failed = false;
};
