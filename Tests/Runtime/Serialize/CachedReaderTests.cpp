// The block-cached readers and writer against the bytes they read or wrote: every block size and
// read size around the block boundaries, from varied starts, through memory blocks and through a file.
#include "Runtime/Serialize/SerializationCaching/CachedReader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "Runtime/Serialize/SerializationCaching/CachedWriter.h"
#include "Runtime/Serialize/SerializationCaching/FileCacherRead.h"
#include "Runtime/Serialize/SerializationCaching/MemoryCacheReader.h"
#include "Runtime/Serialize/SerializationCaching/MemoryCacheWriter.h"
#include "Runtime/VirtualFileSystem/AsyncReadManager.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Tests/Runtime/BaseClasses/LogCapture.h"

namespace
{
// The i >> 8 term keeps the pattern from repeating every 256 bytes, since 7 * 256 is 0 modulo 256.
// Without it, blocks of 7168 bytes (28 * 256) would all be identical and reading the wrong block
// would go unnoticed. With it, byte 0 is 3 and byte 7168 is 31.
std::vector<uint8_t> Pattern(size_t length)
{
    std::vector<uint8_t> bytes(length);
    for (size_t i = 0; i < length; ++i)
        bytes[i] = uint8_t(i * 7 + 3 + (i >> 8));
    return bytes;
}

// The same bytes split into separately allocated blocks.
struct BlockSource
{
    BlockSource(const std::vector<uint8_t>& bytes, size_t blockSize)
    {
        // The last block holds only what is left: 40 bytes in blocks of 7 give five full blocks
        // and one of 5 bytes.
        for (size_t at = 0; at < bytes.size(); at += blockSize)
            storage.emplace_back(bytes.begin() + at, bytes.begin() + std::min(at + blockSize, bytes.size()));
        // Addresses are collected only once storage has stopped growing.
        for (std::vector<uint8_t>& block : storage)
            pointers.push_back(block.data());
        reader = std::make_unique<MemoryCacherReadBlocks>(pointers.data(), bytes.size(), blockSize);
    }
    // Declared ahead of the reader, so the blocks and the pointer table are destroyed after it.
    std::vector<std::vector<uint8_t>> storage;
    std::vector<uint8_t*> pointers;
    std::unique_ptr<MemoryCacherReadBlocks> reader;
};

class TempFile
{
public:
    explicit TempFile(const std::vector<uint8_t>& bytes)
    {
        // A writable array, because mkstemp replaces the X characters in place with the unique
        // name.
        char name[] = "/tmp/zelta-cached-reader-XXXXXX";
        const int fd = mkstemp(name);
        m_Path = name;
        EXPECT_EQ(write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
        close(fd);
    }
    ~TempFile() { unlink(m_Path.c_str()); }
    const char* Path() const { return m_Path.c_str(); }

private:
    std::string m_Path;
};

// Reads `size` bytes at `start` twice in a row (the second read continues where the first ended) and
// compares both with the source.
void ExpectReadsMatch(CacheReaderBase& source, const std::vector<uint8_t>& bytes, size_t start, size_t size)
{
    CachedReader reader;
    // The range runs from start to the end of the source, so the reader's positions stay absolute
    // and do not restart at zero.
    reader.InitRead(source, start, bytes.size() - start);
    for (int pass = 0; pass < 2; ++pass)
    {
        const size_t at = start + pass * size;
        if (at + size > bytes.size())
            break;
        std::vector<uint8_t> read(size, 0xEE);
        reader.Read(read.data(), size);
        ASSERT_FALSE(reader.IsOutOfBounds()) << "start " << start << " size " << size << " pass " << pass;
        ASSERT_EQ(read, std::vector<uint8_t>(bytes.begin() + at, bytes.begin() + at + size))
            << "start " << start << " size " << size << " pass " << pass;
        ASSERT_EQ(reader.GetPosition(), at + size);
    }
    // End gives back the block the reader still holds; the lock count check at the end of the
    // writer test relies on this.
    reader.End();
}

// The callback builds the source for the given bytes and returns a reference, so the caller must
// keep the source alive until this function returns.
void RunBoundaryMatrix(size_t blockSize,
                       const std::function<CacheReaderBase&(const std::vector<uint8_t>&)>& make)
{
    SCOPED_TRACE("block size " + std::to_string(blockSize));
    // Long enough for both reads of every combination. With 7-byte blocks there are 61 bytes, and
    // the furthest pair, two reads of 22 from position 12, ends at 56.
    const std::vector<uint8_t> bytes = Pattern(8 * blockSize + 5);
    CacheReaderBase& source = make(bytes);
    const size_t b = blockSize;
    // One byte, just under a block, exactly one block, and a read that crosses at least three
    // block boundaries.
    for (size_t size : {size_t(1), b - 1, b, 3 * b + 1})
    {
        // b - 1 would be zero for one-byte blocks.
        if (size == 0)
            continue;
        // The starts lie on a block boundary, just before one and just after one, in the first two
        // blocks for all but the smallest sizes.
        for (size_t start : {size_t(0), size_t(1), b - 1, b, b + 3, 2 * b - 2})
            ExpectReadsMatch(source, bytes, start, size);
    }
}

// Starts the file system and then the read manager once for the whole suite, and takes them down
// in reverse order.
class FileReaderFixture : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        FileSystem::Start();
        InitializeAsyncReadManager();
    }
    static void TearDownTestSuite()
    {
        CleanupAsyncReadManager();
        FileSystem::Shutdown();
    }
};
} // namespace

TEST(CachedReader, BlockBoundaryMatrixOverMemoryBlocks)
{
    // 12 is not a power of two and 7 is not even a multiple of four, so block arithmetic that
    // relies on either would fail here.
    for (size_t blockSize : {size_t(4), size_t(8), size_t(12), size_t(7168), size_t(7)})
    {
        // Lives outside the callback because the returned reference is used after the callback has
        // ended.
        std::unique_ptr<BlockSource> holder;
        RunBoundaryMatrix(blockSize,
                          [&](const std::vector<uint8_t>& bytes) -> CacheReaderBase&
                          {
                              holder = std::make_unique<BlockSource>(bytes, blockSize);
                              return *holder->reader;
                          });
    }
}

TEST_F(FileReaderFixture, BlockBoundaryMatrixOverAFile)
{
    for (size_t blockSize : {size_t(4), size_t(8), size_t(12), size_t(7168), size_t(7)})
    {
        std::unique_ptr<TempFile> file;
        // Declared after the file, so the reader is destroyed before the file is unlinked.
        std::unique_ptr<FileCacherRead> reader;
        RunBoundaryMatrix(blockSize,
                          [&](const std::vector<uint8_t>& bytes) -> CacheReaderBase&
                          {
                              file = std::make_unique<TempFile>(bytes);
                              reader = std::make_unique<FileCacherRead>(kMemSerialization, file->Path(),
                                                                        blockSize);
                              EXPECT_TRUE(reader->IsValid());
                              EXPECT_EQ(reader->GetFileLength(), bytes.size());
                              return *reader;
                          });
    }
}

TEST(CachedReader, AlignmentFollowsTheAbsolutePositionWithOddBlockSizes)
{
    // With 7-byte blocks, position 9 is offset 2 of block 1: aligning within the block would give 11.
    const std::vector<uint8_t> bytes = Pattern(40);
    BlockSource source(bytes, 7);
    CachedReader reader;
    reader.InitRead(*source.reader, 0, bytes.size());
    // The expected results are 12, 16, 16, 24 and 24. Position 13 is the last byte of block 1, so
    // aligning it moves into block 2; 14 and 21 begin a block, where aligning within the block
    // would wrongly leave them in place.
    for (size_t start : {size_t(9), size_t(13), size_t(14), size_t(21), size_t(22)})
    {
        reader.SetAbsolutePosition(start);
        reader.Align4Read();
        EXPECT_EQ(reader.GetPosition(), (start + 3) & ~size_t(3)) << start;
        uint8_t value = 0;
        // Reading a byte shows that the cached data pointer moved too, and not just the reported
        // position.
        reader.Read(value);
        EXPECT_EQ(value, bytes[(start + 3) & ~size_t(3)]) << start;
    }
    reader.End();
}

TEST(CachedReader, RangeChecksLogOnceAndYieldZeros)
{
    const std::vector<uint8_t> bytes = Pattern(64);
    BlockSource source(bytes, 8);
    struct Case
    {
        const char* name;
        size_t rangeStart, rangeSize, readAt, readSize;
    };
    // The first range ends at 24 and the read at 28. The second range reaches 100 but the source
    // ends at 64. In the last case 4 + (SIZE_MAX - 2) wraps round to 1, so a check that compares
    // the sum with the range end would let it pass.
    const Case cases[] = {
        {"past the range end", 8, 16, 20, 8},
        {"past the source end", 0, 100, 60, 8},
        {"before the range start", 16, 16, 8, 4},
        {"huge size that would wrap", 0, 64, 4, SIZE_MAX - 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogCapture log;
        CachedReader reader;
        reader.InitRead(*source.reader, c.rangeStart, c.rangeSize);
        reader.SetAbsolutePosition(c.readAt);
        // The 0xEE fill makes the zeros meaningful: the failed read has to write them over the
        // whole destination, including the part that lay within the range.
        std::vector<uint8_t> read(c.readSize > 64 ? 64 : c.readSize, 0xEE);
        if (c.readSize > 64)
        {
            // Only the check is exercised: no destination of that size exists.
            reader.Skip(c.readSize);
        }
        else
        {
            reader.Read(read.data(), read.size());
            EXPECT_EQ(read, std::vector<uint8_t>(read.size(), 0));
        }
        EXPECT_TRUE(reader.IsOutOfBounds());
        // The failure sticks: a later small read also yields zero, and it must not add a second
        // log message.
        uint32_t more = 0xFFFFFFFF;
        reader.Read(more);
        EXPECT_EQ(more, 0u);
        reader.End();
        EXPECT_EQ(log.Count("[Position out of bounds!]"), 1u);
    }
}

TEST_F(FileReaderFixture, FailedBlockReadIsTreatedAsOutOfBounds)
{
    const std::vector<uint8_t> bytes = Pattern(64);
    TempFile file(bytes);
    // With 16-byte blocks, cutting the file to 20 bytes leaves block 0 whole, 4 bytes of block 1
    // and nothing of blocks 2 and 3.
    FileCacherRead source(kMemSerialization, file.Path(), 16, false);
    // The file shrinks after it was opened: reads of the lost blocks fail in the read queue.
    ASSERT_EQ(truncate(file.Path(), 20), 0);
    LogCapture log;
    CachedReader reader;
    reader.InitRead(source, 0, bytes.size());
    std::vector<uint8_t> head(16);
    reader.Read(head.data(), head.size());
    EXPECT_EQ(head, std::vector<uint8_t>(bytes.begin(), bytes.begin() + 16));
    // These 32 bytes span blocks 1 and 2. All of them must come back as zero, even the 4 that are
    // still in the file.
    std::vector<uint8_t> lost(32, 0xEE);
    reader.Read(lost.data(), lost.size());
    EXPECT_EQ(lost, std::vector<uint8_t>(32, 0));
    EXPECT_TRUE(reader.IsOutOfBounds());
    // A further read after the failure must not log again.
    reader.Read(lost.data(), 8);
    reader.End();
    EXPECT_EQ(log.Count("[Position out of bounds!]"), 1u);
}

TEST_F(FileReaderFixture, MissingFileIsInvalidAndReadsZeros)
{
    LogCapture log;
    FileCacherRead source(kMemSerialization, "/tmp/zelta-no-such-file-for-reader", 16);
    EXPECT_FALSE(source.IsValid());
    CachedReader reader;
    // Construction does not fail for a missing file, so reading must still be harmless: the range
    // is empty and any read falls outside it.
    reader.InitRead(source, 0, 0);
    uint32_t value = 7;
    reader.Read(value);
    EXPECT_EQ(value, 0u);
    reader.End();
}

TEST(CachedWriter, BlocksLockedAlignmentAndCompletion)
{
    // A sink with 10-byte blocks that records lock and unlock calls.
    class RecordingSink : public CacheWriterBase
    {
    public:
        bool CompleteWriting(size_t size) override
        {
            m_Completed = size;
            return true;
        }
        bool LockCacheBlock(size_t index, uint8_t** begin, uint8_t** end) override
        {
            // Grows by whole blocks. Resizing may move the buffer and invalidate pointers handed
            // out earlier, which is fine as long as a block is unlocked before the next is locked;
            // the event list checks that order.
            if (m_Bytes.size() < (index + 1) * 10)
                m_Bytes.resize((index + 1) * 10);
            *begin = m_Bytes.data() + index * 10;
            *end = *begin + 10;
            m_Events.push_back("lock" + std::to_string(index));
            return true;
        }
        void UnlockCacheBlock(size_t index) override { m_Events.push_back("unlock" + std::to_string(index)); }
        size_t GetCacheSize() const override { return 10; }
        const char* GetPathName() const override { return "recording"; }

        std::vector<uint8_t> m_Bytes;
        std::vector<std::string> m_Events;
        size_t m_Completed = 0;
    } sink;

    CachedWriter writer;
    writer.InitWrite(sink);
    EXPECT_EQ(writer.GetPosition(), 0u);
    const std::vector<uint8_t> data = Pattern(16);
    // Three bytes and one byte of padding reach position 4. The next 16 bytes put 6 into block 0
    // and 10 into block 1, ending at 20.
    writer.Write(data.data(), 3);
    writer.Align4Write();
    EXPECT_EQ(writer.GetPosition(), 4u);
    writer.Write(data.data(), 16);
    EXPECT_EQ(writer.GetPosition(), 20u);
    EXPECT_TRUE(writer.CompleteWriting());
    EXPECT_EQ(sink.m_Completed, 20u);
    // Position 20 is exactly the end of block 1, yet block 2 is locked and unlocked as well,
    // although nothing is written to it. The sink therefore holds 30 bytes, and only the first 20
    // are compared below.
    EXPECT_EQ(sink.m_Events,
              (std::vector<std::string>{"lock0", "unlock0", "lock1", "unlock1", "lock2", "unlock2"}));
    std::vector<uint8_t> expected(data.begin(), data.begin() + 3);
    // The alignment byte must be zero.
    expected.push_back(0);
    expected.insert(expected.end(), data.begin(), data.end());
    EXPECT_EQ(std::vector<uint8_t>(sink.m_Bytes.begin(), sink.m_Bytes.begin() + 20), expected);

    // The memory writer trims to what was written; its reader reads it back across blocks.
    dynamic_array<uint8_t> bytes;
    MemoryCacheWriter memory(bytes);
    CachedWriter memoryWriter;
    memoryWriter.InitWrite(memory);
    const std::vector<uint8_t> large = Pattern(1000);
    memoryWriter.Write(large.data(), large.size());
    ASSERT_TRUE(memoryWriter.CompleteWriting());
    // Size and capacity both shrink to the 1000 bytes written, so no spare part of a cache block
    // stays allocated.
    EXPECT_EQ(bytes.size(), 1000u);
    EXPECT_EQ(bytes.capacity(), 1000u);
    MemoryCacheReader reader(bytes);
    // Reads bytes 3 to 302 and then 303 to 602.
    ExpectReadsMatch(reader, large, 3, 300);
    // Zero means each block locked during those reads was released again.
    EXPECT_EQ(reader.GetLockCount(), 0);
}
