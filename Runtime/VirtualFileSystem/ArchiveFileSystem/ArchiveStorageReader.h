#pragma once
// Parses an archive and serves random-access reads of its uncompressed contents. Readers are shared:
// created with one reference, released by reference count. Reads may come from several threads.
#include <atomic>
#include <cstdint>
#include <string_view>
#include <vector>

#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/Core/ZeltaStr.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveBlockCache.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveDataSource.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveStorageTypes.h"

enum ArchiveReaderStatus
{
    kArchiveReaderOk = 0,
    kArchiveReaderDecoderError = 1, // the compressed data is corrupt or its sizes disagree
    kArchiveReaderFileError = 2,    // the archive file could not be read (short read or I/O error)
    kArchiveReaderEndOfData = 3,    // the offset lies beyond the archive's data
};

class ArchiveStorageReader
{
public:
    ArchiveStorageReader();
    // Called by Release; owners release rather than delete.
    ~ArchiveStorageReader();
    ArchiveStorageReader(const ArchiveStorageReader&) = delete;
    ArchiveStorageReader& operator=(const ArchiveStorageReader&) = delete;

    void Retain() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    // Deletes the reader with the last reference.
    void Release();

    // Takes ownership of source (it is deleted with the reader, label kMemArchive). The archive starts
    // at offset in it. On failure logs the reason and leaves the storage closed.
    bool Initialize(ArchiveDataSource* source, uint64_t offset = 0);

    // Reads up to size bytes of the uncompressed data at offset. bytesRead is what was delivered even
    // when the read stopped on an error.
    ArchiveReaderStatus Read(uint64_t offset, uint64_t size, void* buffer, uint64_t* bytesRead);

    const ArchiveNode* FindNode(std::string_view path) const;
    bool HasStreamBlocks() const;
    // Open or close the underlying storage. Reads reopen it when needed.
    bool MakeStorageUsed();
    void MakeStorageUnused();

    const ArchiveStorageHeader::Header& GetHeader() const { return m_Header; }
    const StorageBlockList& GetBlocks() const { return m_BlocksInfo.blocks; }
    // Carried from the archive, not checked against the data.
    const uint8_t* GetDataHash() const { return m_BlocksInfo.hash; }
    const ArchiveNodeList& GetNodes() const { return m_Directory.nodes; }
    uint64_t GetDataOffset() const { return m_DataOffset; }
    uint64_t GetUncompressedSize() const
    {
        return m_UncompressedStarts.empty() ? 0 : m_UncompressedStarts.back();
    }
    const char* GetName() const { return m_Source ? m_Source->GetName() : ""; }

    const ZeltaStr& GetMountPrefix() const { return m_MountPrefix; }
    void SetMountPrefix(std::string_view prefix) { m_MountPrefix.assign(prefix.data(), prefix.size()); }
    // The prefix an asset bundle's nodes are mounted under, derived from its first node's path.
    ZeltaStr ComputeBundleMountPrefix() const;

private:
    int ReadCurrentLayout(uint64_t available);
    int ReadLegacyLayout(uint64_t available);
    // The older layouts keep their directory at the start of the data.
    int ReadLegacyDirectoryFromBlockData();
    void BuildBlockOffsets();

    ArchiveReaderStatus ReadBlockRange(uint32_t blockIndex, uint64_t offset, size_t size, uint8_t* out);
    ArchiveReaderStatus ReadChunkRange(uint32_t blockIndex, uint64_t offset, size_t size, uint8_t* out);
    ArchiveReaderStatus ReadStreamRange(uint32_t blockIndex, uint64_t offset, size_t size, uint8_t* out);
    ArchiveReaderStatus FillChunk(uint32_t blockIndex, ArchiveCachedBlock& cached);
    ArchiveReaderStatus RestartStream(uint32_t blockIndex, ArchiveCachedBlock& cached);
    ArchiveReaderStatus DecodeNextWindow(uint32_t blockIndex, ArchiveCachedBlock& cached);
    // Decodes the next count bytes of a stream block into out.
    ArchiveReaderStatus DecodeForward(uint32_t blockIndex, ArchiveCachedBlock& cached, uint8_t* out,
                                      size_t count);
    // Reads compressed bytes of a block at a position counted in the block's own bytes.
    bool ReadCompressed(uint32_t blockIndex, uint64_t position, size_t size, void* out);
    bool ReadSource(uint64_t position, size_t size, void* out);

    std::atomic<int> m_RefCount{1};
    ArchiveDataSource* m_Source = nullptr;
    bool m_SourceOpen = false;
    uint64_t m_Offset = 0;
    ArchiveStorageHeader::Header m_Header;
    BlocksInfo m_BlocksInfo;
    DirectoryInfo m_Directory;
    std::vector<uint64_t, stl_allocator<uint64_t, kMemArchiveId>> m_UncompressedStarts;
    std::vector<uint64_t, stl_allocator<uint64_t, kMemArchiveId>> m_CompressedStarts;
    uint64_t m_DataOffset = 0;
    ZeltaStr m_MountPrefix;
    // A "ZeltaWeb" stream carries an 8-byte size after the LZMA properties of its first block.
    bool m_WebStreamSizeField = false;
    Mutex m_AccessorMutex;
    ArchiveBlockCache m_Cache;
};
