/*
 * Compresses and decompresses single archive blocks, choosing the codec by compression type.
 * Decompression writes into a buffer of known size and succeeds only when it is filled exactly;
 * compression appends to a growing buffer and cuts it back to its old length when an encoder
 * fails. LZMA decoding also works piecewise through ArchiveLzmaDecoder: Begin takes the property
 * bytes, then Decode is called until the stream ends. Memory for LZMA goes through one shared
 * allocator, so that what liblzma allocates is also freed the same way.
 */
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveCodec.h"

#include <cstring>
#include <lz4.h>
#include <lz4hc.h>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
void* LzmaAlloc(void*, size_t count, size_t size)
{
    return ZELTA_MALLOC_NULL(kMemCompression, count * size);
}

void LzmaFree(void*, void* p)
{
    ZELTA_FREE(kMemCompression, p);
}

// Streams keep a pointer to this object, so it has static lifetime and outlives the decoders that
// use it.
const lzma_allocator kLzmaAllocator = {LzmaAlloc, LzmaFree, nullptr};

void ReportUnsupportedDecompression(int compression)
{
    ErrorString(Format("Decompressing this format (%d) is not supported on this platform.", compression));
}
} // namespace

const lzma_allocator* GetArchiveLzmaAllocator()
{
    return &kLzmaAllocator;
}

// Takes the raw number, so a value from a header can be tested before it is cast to
// CompressionType. This is only a range check: a type added below kCompressionCount also needs its
// case in the switches of this file.
bool IsSupportedArchiveCompression(uint32_t compression)
{
    return compression < kCompressionCount;
}

const char* GetArchiveCompressionName(CompressionType compression)
{
    switch (compression)
    {
    case kCompressionNone:
        return "none";
    case kCompressionLzma:
        return "lzma";
    case kCompressionLz4:
        return "lz4";
    case kCompressionLz4HC:
        return "lz4hc";
    default:
        return "unknown";
    }
}

ArchiveLzmaDecoder::ArchiveLzmaDecoder()
{
    m_Stream = LZMA_STREAM_INIT;
    // Set after LZMA_STREAM_INIT, which would otherwise reset the allocator to the default one.
    m_Stream.allocator = &kLzmaAllocator;
}

ArchiveLzmaDecoder::~ArchiveLzmaDecoder()
{
    // Also fine for a decoder that never began, because the constructor left the stream in its
    // initial state.
    lzma_end(&m_Stream);
}

// May be called again on the same object for the next stream; lzma_raw_decoder sets m_Stream up
// anew and can reuse its memory, so no lzma_end is needed in between.
bool ArchiveLzmaDecoder::Begin(const uint8_t* properties, uint64_t maxOutput)
{
    lzma_filter filters[2] = {{LZMA_FILTER_LZMA1, nullptr}, {LZMA_VLI_UNKNOWN, nullptr}};
    if (lzma_properties_decode(&filters[0], &kLzmaAllocator, properties, kLzmaPropertiesSize) != LZMA_OK)
    {
        ErrorString("Invalid LZMA properties in archive block.");
        return false;
    }
    lzma_options_lzma* options = static_cast<lzma_options_lzma*>(filters[0].options);
    // A dictionary larger than the block's output is never used, and the block size comes from the
    // file: cap it by both, and by the largest dictionary an encoder preset makes (64 MiB) with room to
    // spare, so a forged header cannot ask for gigabytes. A stream that really refers further back
    // then fails to decode with an error instead.
    const uint64_t kMaxDictionary = uint64_t(128) << 20;
    // A 128 KiB block whose header asks for 8 MiB gets 128 KiB, and a 1000-byte block gets
    // LZMA_DICT_SIZE_MIN (4096). The cap is never above 128 MiB, so the cast to 32 bits below
    // loses nothing.
    uint64_t dictionaryCap = maxOutput < kMaxDictionary ? maxOutput : kMaxDictionary;
    if (dictionaryCap < LZMA_DICT_SIZE_MIN)
        dictionaryCap = LZMA_DICT_SIZE_MIN;
    if (options->dict_size > dictionaryCap)
        options->dict_size = static_cast<uint32_t>(dictionaryCap);
    const lzma_ret result = lzma_raw_decoder(&m_Stream, filters);
    // lzma_properties_decode allocated the options with this allocator, so they are given back
    // through it, whether or not the decoder started.
    kLzmaAllocator.free(nullptr, options);
    m_Initialized = result == LZMA_OK;
    if (!m_Initialized)
        ErrorString(Format("Unable to start the LZMA decoder (error %d).", int(result)));
    return m_Initialized;
}

// Progress is kept in m_Stream between calls, while the buffers are passed anew each time, so the
// caller may refill or move them. Both counts are set even when the decoder reports an error. A
// true result with both counts at zero means that more input or more output space is needed.
bool ArchiveLzmaDecoder::Decode(const uint8_t* input, size_t inputSize, size_t* consumed, uint8_t* output,
                                size_t outputSize, size_t* produced, bool* ended)
{
    *consumed = 0;
    *produced = 0;
    *ended = false;
    if (!m_Initialized)
        return false;
    m_Stream.next_in = input;
    m_Stream.avail_in = inputSize;
    m_Stream.next_out = output;
    m_Stream.avail_out = outputSize;
    const lzma_ret result = lzma_code(&m_Stream, LZMA_RUN);
    *consumed = inputSize - m_Stream.avail_in;
    *produced = outputSize - m_Stream.avail_out;
    if (result == LZMA_STREAM_END)
    {
        *ended = true;
        // The finished stream takes no more calls: Decode returns false until Begin starts
        // another.
        m_Initialized = false;
        return true;
    }
    // LZMA_BUF_ERROR only says that no progress was possible; the caller sees that from the counts.
    if (result == LZMA_OK || result == LZMA_BUF_ERROR)
        return true;
    m_Initialized = false;
    return false;
}

namespace
{
bool DecompressLzma(const uint8_t* input, size_t inputSize, uint8_t* output, size_t outputSize,
                    ArchiveLzmaDecoder& decoder)
{
    // The property bytes lead the block and count towards inputSize, so shorter input cannot hold
    // a stream. outputSize also bounds the dictionary.
    if (inputSize < kLzmaPropertiesSize || !decoder.Begin(input, outputSize))
        return false;
    size_t inPos = kLzmaPropertiesSize;
    size_t outPos = 0;
    while (outPos < outputSize)
    {
        size_t consumed = 0, produced = 0;
        bool ended = false;
        if (!decoder.Decode(input + inPos, inputSize - inPos, &consumed, output + outPos, outputSize - outPos,
                            &produced, &ended))
            return false;
        inPos += consumed;
        outPos += produced;
        // A stream that ends early or stalls on truncated input leaves the loop here, and the
        // final comparison rejects it: 60 bytes produced for a 100-byte block return false.
        // Without the progress test, truncated input would loop forever.
        if (ended || (consumed == 0 && produced == 0))
            break;
    }
    return outPos == outputSize;
}
} // namespace

bool DecompressArchiveBlock(CompressionType compression, const uint8_t* input, size_t inputSize,
                            uint8_t* output, size_t outputSize, ArchiveLzmaDecoder* lzma)
{
    switch (compression)
    {
    case kCompressionNone:
        // Stored data has the same size on both sides, and the check keeps memcpy within both
        // buffers.
        if (inputSize != outputSize)
            return false;
        std::memcpy(output, input, outputSize);
        return true;
    case kCompressionLz4:
    case kCompressionLz4HC:
    {
        // LZ4 takes its sizes as int, so larger values are refused before the casts could turn
        // them negative.
        if (inputSize > size_t(LZ4_MAX_INPUT_SIZE) || outputSize > size_t(INT32_MAX))
            return false;
        const int produced =
            LZ4_decompress_safe(reinterpret_cast<const char*>(input), reinterpret_cast<char*>(output),
                                int(inputSize), int(outputSize));
        // A negative result means malformed data. A short one is refused too: 4000 bytes decoded
        // for a 4096-byte block is a failure.
        return produced >= 0 && size_t(produced) == outputSize;
    }
    case kCompressionLzma:
    {
        if (lzma)
            return DecompressLzma(input, inputSize, output, outputSize, *lzma);
        // Costs a fresh dictionary per call; passing a decoder that lives across blocks avoids
        // that.
        ArchiveLzmaDecoder temporary;
        return DecompressLzma(input, inputSize, output, outputSize, temporary);
    }
    default:
        ReportUnsupportedDecompression(int(compression));
        return false;
    }
}

namespace
{
// The input must not lie inside out, because the resize may move that storage. level counts only
// for high compression; the fast variant runs with acceleration 1.
bool CompressLz4(bool highCompression, int level, const uint8_t* input, size_t inputSize,
                 ArchiveByteBuffer& out)
{
    if (inputSize > size_t(LZ4_MAX_INPUT_SIZE))
    {
        ErrorString("LZ4 block input is too large.");
        return false;
    }
    const int bound = LZ4_compressBound(int(inputSize));
    const size_t start = out.size();
    // Room for the worst case is added first and the surplus cut off at the end. With 100 bytes
    // already in out and 1000 to compress, the bound is 1019 and out grows to 1119; if 400 are
    // written, it shrinks to 500.
    out.resize(start + size_t(bound));
    const int stateSize = highCompression ? LZ4_sizeofStateHC() : LZ4_sizeofState();
    // Passing the state in keeps the codec's work memory under the engine's allocator label.
    void* state = ZELTA_MALLOC(kMemCompression, size_t(stateSize));
    const char* src = reinterpret_cast<const char*>(input);
    char* dst = reinterpret_cast<char*>(out.data() + start);
    const int written = highCompression
                            ? LZ4_compress_HC_extStateHC(state, src, dst, int(inputSize), bound,
                                                         level > 0 ? level : LZ4HC_CLEVEL_DEFAULT)
                            : LZ4_compress_fast_extState(state, src, dst, int(inputSize), bound, 1);
    ZELTA_FREE(kMemCompression, state);
    if (written <= 0 && inputSize > 0)
    {
        out.resize(start);
        ErrorString("LZ4 compression of an archive block failed.");
        return false;
    }
    out.resize(start + size_t(written > 0 ? written : 0));
    return true;
}

bool CompressLzma(int level, const uint8_t* input, size_t inputSize, ArchiveByteBuffer& out)
{
    lzma_options_lzma options;
    // Levels outside 1 to 9 fall back to preset 6.
    if (lzma_lzma_preset(&options, uint32_t(level > 0 && level <= 9 ? level : 6)))
        return false;
    // A dictionary larger than the input buys nothing and costs memory in every reader.
    uint32_t dictionary = LZMA_DICT_SIZE_MIN;
    // Doubles from 4096 to the first power of two that covers the input, or stops at the preset's
    // size: 100000 bytes give 131072. The preset's limit also keeps the shift from overflowing.
    while (dictionary < inputSize && dictionary < options.dict_size)
        dictionary <<= 1;
    options.dict_size = dictionary;
    lzma_filter filters[2] = {{LZMA_FILTER_LZMA1, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
    uint8_t properties[kLzmaPropertiesSize];
    if (lzma_properties_encode(&filters[0], properties) != LZMA_OK)
        return false;
    const size_t start = out.size();
    // Headroom for data that does not shrink: 100000 bytes of input get 151024 bytes of space. The
    // encoder reports an error if even that is too little.
    const size_t capacity = inputSize + inputSize / 2 + 1024;
    out.resize(start + kLzmaPropertiesSize + capacity);
    std::memcpy(out.data() + start, properties, kLzmaPropertiesSize);
    size_t written = 0;
    const lzma_ret result =
        lzma_raw_buffer_encode(filters, &kLzmaAllocator, input, inputSize,
                               out.data() + start + kLzmaPropertiesSize, &written, capacity);
    if (result != LZMA_OK)
    {
        // Earlier returns happen before out is touched, so a failure leaves the caller's earlier
        // blocks as they were.
        out.resize(start);
        ErrorString(Format("LZMA compression of an archive block failed (error %d).", int(result)));
        return false;
    }
    out.resize(start + kLzmaPropertiesSize + written);
    return true;
}
} // namespace

// Appends without clearing out, so blocks can be packed one after another; the caller learns a
// block's compressed size from how much out grew. The input must not point into out.
bool CompressArchiveBlock(CompressionType compression, int level, const uint8_t* input, size_t inputSize,
                          ArchiveByteBuffer& out)
{
    switch (compression)
    {
    case kCompressionNone:
        out.insert(out.end(), input, input + inputSize);
        return true;
    case kCompressionLz4:
        return CompressLz4(false, level, input, inputSize, out);
    case kCompressionLz4HC:
        return CompressLz4(true, level, input, inputSize, out);
    case kCompressionLzma:
        return CompressLzma(level, input, inputSize, out);
    default:
        ErrorString(
            Format("Compressing this format (%d) is not supported on this platform.", int(compression)));
        return false;
    }
}
