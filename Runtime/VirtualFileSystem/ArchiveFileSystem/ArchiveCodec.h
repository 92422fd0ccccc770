#pragma once
// The block codecs of archives: LZ4 (and LZ4HC, read with the same decoder) through liblz4, LZMA as the
// 5 property bytes followed by a raw LZMA1 stream through liblzma.
#include <cstddef>
#include <cstdint>

#include <lzma.h>

#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveByteStream.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveStorageTypes.h"

inline constexpr size_t kLzmaPropertiesSize = 5;

// One LZMA decoding state. Kept across blocks so that liblzma reuses its dictionary when the next
// stream asks for the same size.
class ArchiveLzmaDecoder
{
public:
    ArchiveLzmaDecoder();
    ~ArchiveLzmaDecoder();
    ArchiveLzmaDecoder(const ArchiveLzmaDecoder&) = delete;
    ArchiveLzmaDecoder& operator=(const ArchiveLzmaDecoder&) = delete;

    // Starts a stream from its property bytes. The dictionary never needs to be larger than the whole
    // output, so it is capped at maxOutput: the properties come from the file and could otherwise ask
    // for gigabytes.
    bool Begin(const uint8_t* properties, uint64_t maxOutput);
    // Decodes what it can; false on a decoder error. ended is set when the stream's end marker was
    // reached.
    bool Decode(const uint8_t* input, size_t inputSize, size_t* consumed, uint8_t* output, size_t outputSize,
                size_t* produced, bool* ended);

private:
    lzma_stream m_Stream;
    bool m_Initialized = false;
};

// Decodes one whole block of the given compression into exactly outputSize bytes; false (after logging)
// when the type is not supported, the data is corrupt or the sizes disagree. lzma may be null, in which
// case a temporary decoder is made.
bool DecompressArchiveBlock(CompressionType compression, const uint8_t* input, size_t inputSize,
                            uint8_t* output, size_t outputSize, ArchiveLzmaDecoder* lzma);

// Appends the compressed form of input to out; false (after logging) when the type cannot be written.
// level is the codec's own level (0 chooses its default).
bool CompressArchiveBlock(CompressionType compression, int level, const uint8_t* input, size_t inputSize,
                          ArchiveByteBuffer& out);

bool IsSupportedArchiveCompression(uint32_t compression);
const char* GetArchiveCompressionName(CompressionType compression);

// The liblzma allocator that labels its memory.
const lzma_allocator* GetArchiveLzmaAllocator();
