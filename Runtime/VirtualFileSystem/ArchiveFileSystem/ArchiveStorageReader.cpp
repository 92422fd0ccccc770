/*
 * Opens an archive, parses its header, block list and directory, and prepares the tables that
 * reads use to map an uncompressed offset to a block. Initialize looks at the signature and sends
 * control to the current or the legacy layout. Both check the blocks before BuildBlockOffsets sums
 * their sizes. The legacy path then calls Read on the half-built reader, because its directory is
 * stored inside the block data, so the offset tables must exist by then. A failure on either path
 * empties the tables and closes the storage.
 */
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveStorageReader.h"

#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/StringFormat.h"
#include "Runtime/Utilities/StringUtilities.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveLegacyHeader.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveStorageHeader.h"

namespace
{
// First bytes read when looking for a directory at the start of the data; grown while it does not fit.
constexpr uint64_t kInitialDirectoryRead = 64 * 1024;
} // namespace

ArchiveStorageReader::ArchiveStorageReader() = default;

ArchiveStorageReader::~ArchiveStorageReader()
{
    // Closing goes through m_Source, so it has to come before the delete.
    MakeStorageUnused();
    ZELTA_DELETE(m_Source, kMemArchive);
}

void ArchiveStorageReader::Release()
{
    // fetch_sub returns the count before the decrement, so 1 marks the last reference. The
    // acquire-release order makes writes by other releasing threads visible before the delete.
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
    {
        ArchiveStorageReader* self = this;
        ZELTA_DELETE(self, kMemArchive);
    }
}

bool ArchiveStorageReader::MakeStorageUsed()
{
    Mutex::AutoLock lock(m_AccessorMutex);
    // A failed Open leaves the flag false, so a later call tries again.
    if (!m_SourceOpen && m_Source)
        m_SourceOpen = m_Source->Open();
    return m_SourceOpen;
}

void ArchiveStorageReader::MakeStorageUnused()
{
    // ReadSource holds the same mutex during a read, so the file is not closed in the middle of
    // one.
    Mutex::AutoLock lock(m_AccessorMutex);
    if (m_SourceOpen && m_Source)
        m_Source->Close();
    m_SourceOpen = false;
}

bool ArchiveStorageReader::Initialize(ArchiveDataSource* source, uint64_t offset)
{
    Assert(m_Source == nullptr);
    // Ownership is taken before anything can fail, so the destructor deletes the source even after
    // a failed Initialize.
    m_Source = source;
    m_Offset = offset;
    if (!MakeStorageUsed())
    {
        ErrorString(Format("Unable to open archive file: %s", GetName()));
        return false;
    }
    const uint64_t size = m_Source->GetSize();
    // An offset past the end gives 0 here instead of wrapping to a huge value.
    const uint64_t available = size > offset ? size - offset : 0;

    ZeltaStr signature;
    int result = ArchiveStorageHeader::ReadHeaderSignature(*m_Source, offset, signature);
    if (result == kArchiveReadOk)
    {
        uint8_t versionBytes[4] = {};
        // The version follows the signature and one more byte: for "ZeltaWeb" it starts at offset
        // + 9. If it cannot be read, a web archive is treated as legacy.
        const bool haveVersion = ReadExactly(*m_Source, offset + signature.size() + 1, 4, versionBytes);
        const bool currentWeb = signature == kArchiveSignatureWeb && haveVersion && versionBytes[0] == 0 &&
                                versionBytes[1] == 0 && versionBytes[2] == 0 && versionBytes[3] == 6;
        if (signature == kArchiveSignatureFS || currentWeb)
            result = ReadCurrentLayout(available);
        else if (signature == kArchiveSignatureWeb || signature == kArchiveSignatureRaw)
            result = ReadLegacyLayout(available);
        else
            result = kArchiveReadUnsupported;
    }
    if (result == kArchiveReadUnsupported)
        ErrorString(Format("Unable to read header from archive file: %s", GetName()));
    else if (result != kArchiveReadOk)
        ErrorString(Format("Unable to read archive file: %s", GetName()));
    if (result != kArchiveReadOk)
    {
        // With the start tables empty, GetUncompressedSize returns 0 and later reads of one or
        // more bytes report end of data.
        m_BlocksInfo.blocks.clear();
        m_Directory.nodes.clear();
        m_UncompressedStarts.clear();
        m_CompressedStarts.clear();
        MakeStorageUnused();
        return false;
    }
    return true;
}

int ArchiveStorageReader::ReadCurrentLayout(uint64_t available)
{
    int result = ArchiveStorageHeader::ReadHeaderAndBlocksInfo(*m_Source, m_Offset, m_Header, m_BlocksInfo,
                                                               m_Directory);
    if (result != kArchiveReadOk)
        return result;
    // A recorded size of 0 passes this check, and the bytes present then bound the data below.
    if (m_Header.size > available)
    {
        ErrorString(Format("Archive is %llu bytes by its header but only %llu bytes are present: %s",
                           (unsigned long long)m_Header.size, (unsigned long long)available, GetName()));
        return kArchiveReadFailed;
    }
    m_DataOffset = ArchiveStorageHeader::GetDataOffset(m_Header);
    uint64_t dataEnd = m_Header.size != 0 ? m_Header.size : available;
    // Blocks info at the end of the archive lies behind the data, so its start becomes the limit
    // for the blocks.
    if (m_Header.flags & kArchiveBlocksInfoAtTheEnd)
        ArchiveStorageHeader::GetBlocksInfoOffset(m_Header, &dataEnd);
    result =
        ArchiveStorageHeader::ValidateContents(m_BlocksInfo, m_Directory, m_DataOffset, dataEnd, GetName());
    if (result != kArchiveReadOk)
        return result;
    BuildBlockOffsets();
    return kArchiveReadOk;
}

int ArchiveStorageReader::ReadLegacyLayout(uint64_t available)
{
    int result =
        ArchiveLegacyHeader::ReadHeader(*m_Source, m_Offset, m_Header, m_BlocksInfo, &m_WebStreamSizeField);
    if (result != kArchiveReadOk)
        return result;
    m_DataOffset = m_Header.headerSize;
    // The stream's on-disk size includes the size field the block's compressed size leaves out.
    const uint64_t skipped = m_WebStreamSizeField ? ArchiveLegacyHeader::kWebStreamSizeFieldBytes : 0;
    // Compressed sizes omit the size field, so the limit shrinks by the same amount: with 1000
    // bytes available and an 8-byte field, the blocks may use 992.
    const uint64_t dataEnd = available >= skipped ? available - skipped : 0;
    // The directory cannot be read until the block offsets exist, so only the blocks are checked
    // here.
    const DirectoryInfo noNodes;
    result = ArchiveStorageHeader::ValidateContents(m_BlocksInfo, noNodes, m_DataOffset, dataEnd, GetName());
    if (result != kArchiveReadOk)
        return result;
    BuildBlockOffsets();
    return ReadLegacyDirectoryFromBlockData();
}

void ArchiveStorageReader::BuildBlockOffsets()
{
    const size_t count = m_BlocksInfo.blocks.size();
    // One extra entry holds the total. Blocks of 100 and 50 bytes give starts 0, 100 and 150.
    m_UncompressedStarts.assign(count + 1, 0);
    m_CompressedStarts.assign(count + 1, 0);
    for (size_t i = 0; i < count; ++i)
    {
        m_UncompressedStarts[i + 1] = m_UncompressedStarts[i] + m_BlocksInfo.blocks[i].uncompressedSize;
        m_CompressedStarts[i + 1] = m_CompressedStarts[i] + m_BlocksInfo.blocks[i].compressedSize;
    }
}

int ArchiveStorageReader::ReadLegacyDirectoryFromBlockData()
{
    const uint64_t total = GetUncompressedSize();
    const uint64_t limit = total < kMaxBlocksInfoSize ? total : kMaxBlocksInfoSize;
    // The directory's length is not known in advance, so the read grows fourfold from 64 KiB up to
    // the limit. With no data at all, want equals limit and the loop ends after one attempt.
    uint64_t want = limit < kInitialDirectoryRead ? limit : kInitialDirectoryRead;
    ArchiveByteBuffer buffer;
    for (;;)
    {
        buffer.resize(want);
        uint64_t bytesRead = 0;
        const ArchiveReaderStatus status = Read(0, want, buffer.data(), &bytesRead);
        if (status != kArchiveReaderOk || bytesRead != want)
        {
            ErrorString(Format("Unable to read the archive directory from its data: %s", GetName()));
            return kArchiveReadFailed;
        }
        ArchiveByteReader reader(buffer.data(), buffer.size());
        // A failed parse is taken as a buffer that is too short, so a malformed directory is
        // rejected only once the limit is reached.
        if (ArchiveLegacyHeader::ReadDirectory(reader, total, m_Directory))
            break;
        if (want == limit)
        {
            ErrorString(Format("Archive directory does not fit in its data: %s", GetName()));
            return kArchiveReadFailed;
        }
        want = want * 4 < limit ? want * 4 : limit;
    }
    // Nodes are checked against the data they index; the blocks were checked already.
    for (const ArchiveNode& node : m_Directory.nodes)
    {
        // Subtracting avoids overflow in offset + size: with 100 bytes in total, a node at 90 of
        // size 20 fails because 20 exceeds 10.
        if (node.offset > total || node.size > total - node.offset ||
            !ArchiveStorageHeader::IsSafeNodePath(node.path))
        {
            ErrorString(Format("Archive node '%s' is not valid: %s", node.path.c_str(), GetName()));
            return kArchiveReadFailed;
        }
    }
    return kArchiveReadOk;
}

const ArchiveNode* ArchiveStorageReader::FindNode(std::string_view path) const
{
    for (const ArchiveNode& node : m_Directory.nodes)
    {
        // Paths must match exactly, and the first of any duplicates wins.
        if (std::string_view(node.path) == path)
            return &node;
    }
    return nullptr;
}

bool ArchiveStorageReader::HasStreamBlocks() const
{
    for (const StorageBlock& block : m_BlocksInfo.blocks)
    {
        if (block.IsStreamed())
            return true;
    }
    return false;
}

ZeltaStr ArchiveStorageReader::ComputeBundleMountPrefix() const
{
    if (m_Directory.nodes.empty())
        return ZeltaStr();
    const ZeltaStr& path = m_Directory.nodes[0].path;
    // A first node "CAB-123" gives the prefix "CAB-123/".
    if (BeginsWith(path, "CustomAssetBundle") || BeginsWith(path, "CAB"))
        return path + "/";
    // The extension is dropped here: "BuildPlayer-Main.sharedAssets" gives "BuildPlayer-Main/".
    if (BeginsWith(path, "BuildPlayer"))
        return DeletePathNameExtension(GetLastPathNameComponent(path)) + "/";
    return ZeltaStr();
}
