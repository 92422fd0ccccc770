#pragma once
// Writes archives: data appended into chunk blocks (each chunk compressed by itself, readable at random)
// or stream blocks (compressed as one piece), then header, blocks info and directory. The archive is
// written to a file of a fresh name beside the path ("<path>.tmp-XXXXXX", created exclusively so that
// nothing planted there is followed) and renamed over the path by Finalize; a creator destroyed
// unfinished removes it. Unless the blocks info goes at the end, the blocks go to one such file first
// and are copied behind the header into another by Finalize, because the header's size is only known
// then.
#include <cstdint>

#include "Runtime/Core/ZeltaStr.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveByteStream.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveDataHash.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveStorageTypes.h"
#include "Runtime/VirtualFileSystem/File.h"

class ArchiveStorageCreator
{
public:
    static constexpr uint32_t kDefaultChunkSize = 128 * 1024;

    // infoCompression is tried for the blocks info and directory; they are stored plainly when it does
    // not make them smaller.
    ArchiveStorageCreator(const char* path, bool blocksInfoAtTheEnd = false,
                          CompressionType infoCompression = kCompressionLz4);
    ~ArchiveStorageCreator();
    ArchiveStorageCreator(const ArchiveStorageCreator&) = delete;
    ArchiveStorageCreator& operator=(const ArchiveStorageCreator&) = delete;

    // Closes the current block and starts a chunk block; chunkSize is at most kMaxChunkBlockSize.
    bool BeginBlock(CompressionType compression, int level, uint32_t chunkSize = kDefaultChunkSize);
    bool BeginStreamBlock(CompressionType compression, int level);
    bool AppendData(const void* data, size_t size);
    bool StoreCurrentBlock();

    // Nodes index the uncompressed data appended so far (GetUncompressedSize before and after).
    void AddNode(const ArchiveNode& node) { m_Directory.nodes.push_back(node); }
    uint64_t GetUncompressedSize() const { return m_UncompressedSize; }
    const BlocksInfo& GetBlocksInfo() const { return m_BlocksInfo; }

    // The blocks info carries a hash of the uncompressed data appended; a re-packed archive keeps
    // the hash of the archive it came from instead.
    void SetDataHash(const uint8_t hash[16]);

    bool Finalize(uint64_t* totalSize);

    // An upper estimate of header, blocks info and directory for nodeCount nodes with pathBytes of
    // paths in all, over dataSize bytes cut into chunks of chunkSize.
    static uint64_t GetEstimatedHeaderSize(uint64_t nodeCount, uint64_t pathBytes, uint64_t dataSize,
                                           uint32_t chunkSize);

private:
    // Opens the next block once the codec is known to be writable here.
    bool StartBlock(CompressionType compression, int level, bool streamed);
    bool FlushChunk();
    bool WriteBlock(const uint8_t* data, size_t size, bool streamed);
    bool WriteData(const void* data, size_t size);
    ArchiveStorageHeader::Header MakeHeader(uint64_t totalSize, uint32_t compressed, uint32_t uncompressed,
                                            CompressionType infoCompression) const;
    bool BuildInfo(ArchiveByteBuffer& stored, uint32_t* uncompressedSize, CompressionType* used) const;
    bool FinalizeWithInfoAtTheEnd(uint64_t* totalSize);
    bool FinalizeWithInfoAfterHeader(uint64_t* totalSize);
    // Header, blocks info and then the blocks from the data file; closes out.
    bool WriteHeaderAndData(File& out, const ArchiveByteBuffer& headerBytes, const ArchiveByteBuffer& info);

    ZeltaStr m_Path;
    ZeltaStr m_DataPath; // the temporary file written while appending; empty when there is none
    bool m_InfoAtTheEnd;
    CompressionType m_InfoCompression;
    File m_DataFile;
    bool m_Failed = false;
    bool m_Finalized = false;

    bool m_InBlock = false;
    bool m_Streamed = false;
    CompressionType m_Compression = kCompressionNone;
    int m_Level = 0;
    uint32_t m_ChunkSize = kDefaultChunkSize;
    ArchiveByteBuffer m_Pending; // the current chunk, or the whole stream block
    ArchiveByteBuffer m_Compressed;
    uint64_t m_UncompressedSize = 0;
    uint64_t m_DataSize = 0;
    BlocksInfo m_BlocksInfo;
    DirectoryInfo m_Directory;
    ArchiveDataHash m_DataHash;
    bool m_HashGiven = false;
};
