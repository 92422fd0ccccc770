#pragma once
// The older "ZeltaWeb" and "ZeltaRaw" layouts (format versions below 6): the whole data is one stream
// block, LZMA-compressed for "ZeltaWeb" and stored plainly for "ZeltaRaw", with the directory at the
// start of the uncompressed data.
#include <cstdint>

#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveByteStream.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveDataSource.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveStorageTypes.h"

namespace ArchiveLegacyHeader
{
// The bytes skipped after the LZMA properties of a "ZeltaWeb" stream: a size field the raw decoder does
// not expect.
inline constexpr uint32_t kWebStreamSizeFieldBytes = 8;

// Reads the header of an older layout into header and blocksInfo; webStream tells that the block is a
// "ZeltaWeb" stream with the size field after its properties. Result as ArchiveReadResult. When
// truncated is given it tells whether a failure only means that the source ended inside the header
// (nothing is logged then), so that a download can wait for more bytes.
int ReadHeader(ArchiveDataSource& source, uint64_t offset, ArchiveStorageHeader::Header& header,
               BlocksInfo& blocksInfo, bool* webStream, bool* truncated = nullptr);

// Parses the directory at the start of the uncompressed data. dataSize bounds the node count. Logs
// nothing: a failure may only mean that more data is needed.
bool ReadDirectory(ArchiveByteReader& reader, uint64_t dataSize, DirectoryInfo& directory);
} // namespace ArchiveLegacyHeader
