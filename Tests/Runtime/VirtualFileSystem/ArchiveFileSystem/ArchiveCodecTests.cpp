// The LZMA decoder's dictionary comes from the block's property bytes, which come from the file: a
// forged value must not make the reader allocate gigabytes.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveCodec.h"

namespace
{
const uint32_t kForgedDictionary = 0x80000000u; // 2 GiB

// An LZMA block whose properties claim a 2 GiB dictionary; the stream itself is valid.
ArchiveByteBuffer ForgedLzmaBlock(const std::vector<uint8_t>& plain)
{
    ArchiveByteBuffer block;
    EXPECT_TRUE(CompressArchiveBlock(kCompressionLzma, 0, plain.data(), plain.size(), block));
    std::memcpy(block.data() + 1, &kForgedDictionary, sizeof(kForgedDictionary)); // little-endian field
    return block;
}

// What the decoder holds under the compression label right after it started.
size_t DecoderMemory(const uint8_t* properties, uint64_t maxOutput)
{
    MemoryManager& manager = GetMemoryManager();
    const size_t before = manager.GetAllocatedMemory(kMemCompression);
    ArchiveLzmaDecoder decoder;
    EXPECT_TRUE(decoder.Begin(properties, maxOutput));
    return manager.GetAllocatedMemory(kMemCompression) - before;
}

TEST(ArchiveCodec, ForgedLzmaDictionaryIsCappedByTheOutputAndAbsoluteLimit)
{
    std::vector<uint8_t> plain(10000);
    for (size_t i = 0; i < plain.size(); ++i)
        plain[i] = static_cast<uint8_t>((i * 7) ^ (i >> 5));
    const ArchiveByteBuffer block = ForgedLzmaBlock(plain);

    // A block's output bounds what the stream can refer back to, so the data still decodes.
    std::vector<uint8_t> out(plain.size());
    ASSERT_TRUE(DecompressArchiveBlock(kCompressionLzma, block.data(), block.size(), out.data(), out.size(),
                                       nullptr));
    EXPECT_EQ(out, plain);

    const size_t kSlack = size_t(1) << 20; // the decoder's own state besides its dictionary
    EXPECT_LT(DecoderMemory(block.data(), plain.size()), kSlack);
    // A stream block may claim up to 4 GiB of output: the absolute limit holds then.
    const size_t claimed = DecoderMemory(block.data(), uint64_t(UINT32_MAX));
    EXPECT_LE(claimed, (size_t(128) << 20) + kSlack);
    EXPECT_GE(claimed, size_t(128) << 20) << "the limit leaves real dictionaries up to 128 MiB alone";
}
} // namespace
