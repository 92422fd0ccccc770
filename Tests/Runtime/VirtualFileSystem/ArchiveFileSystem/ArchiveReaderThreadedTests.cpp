// Four threads reading one archive at once: shared chunk blocks, exclusive stream blocks, and blocks
// whose fill fails while others wait for it.
#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>

#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveFileSource.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveStorageCreator.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Tests/Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveTestSupport.h"

using namespace ArchiveTest;

namespace
{
// Also sets the exact total expected in the failing-fill test, so the two must change together.
constexpr int kThreads = 4;

// The fixed starting state gives the same bytes on each run. Runs of 17 equal values with 0 to 3
// of noise added keep the data compressible without making it uniform.
std::vector<uint8_t> Content(size_t size)
{
    std::vector<uint8_t> out(size);
    uint32_t state = 7;
    for (size_t i = 0; i < size; ++i)
    {
        state = state * 1664525u + 1013904223u;
        out[i] = uint8_t((i / 17) + (state >> 30));
    }
    return out;
}
} // namespace

TEST(ArchiveReaderThreaded, FourThreadsReadOneArchive)
{
    FileSystem::Start();
    const std::string directory = MakeTemporaryDirectory();
    const std::string path = directory + "/threads.archive";
    const std::vector<uint8_t> content = Content(600000);
    {
        // The inner scope destroys the creator before the reader opens the same path.
        ArchiveStorageCreator creator(path.c_str());
        // 400000 bytes in chunks of 32768 make 12 full blocks and a last one of 6784 bytes.
        ASSERT_TRUE(creator.BeginBlock(kCompressionLz4, 0, 32768));
        ASSERT_TRUE(creator.AppendData(content.data(), 400000));
        ASSERT_TRUE(creator.BeginStreamBlock(kCompressionLzma, 1));
        ASSERT_TRUE(creator.AppendData(content.data() + 400000, 200000));
        ArchiveNode node;
        node.size = content.size();
        node.path = "all";
        creator.AddNode(node);
        uint64_t total = 0;
        ASSERT_TRUE(creator.Finalize(&total));
    }
    ArchiveStorageReader* reader = ZELTA_NEW(ArchiveStorageReader, kMemArchive)();
    ASSERT_TRUE(reader->Initialize(ZELTA_NEW(ArchiveFileSource, kMemArchive)(path.c_str())));

    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        // Everything but t is captured by reference, so the threads must be joined before the
        // reader is released or the locals go. t is copied because the loop changes it while
        // threads start.
        threads.emplace_back(
            [&, t]
            {
                std::mt19937 random(t + 1);
                std::vector<uint8_t> buffer(70000);
                for (int i = 0; i < 150; ++i)
                {
                    // Offset 599999 leaves one byte, so size is 1. The largest read, 70000 bytes,
                    // can touch four chunks: from 32767 it takes 1, 32768, 32768 and 4463 bytes.
                    // Reads starting shortly before 400000 run on into the stream block.
                    const uint64_t offset = random() % content.size();
                    const uint64_t size =
                        1 + random() % std::min<uint64_t>(buffer.size(), content.size() - offset);
                    uint64_t got = 0;
                    // The order matters: the buffer is compared only once the read has succeeded
                    // in full.
                    if (reader->Read(offset, size, buffer.data(), &got) != kArchiveReaderOk || got != size ||
                        !std::equal(buffer.begin(), buffer.begin() + size, content.begin() + offset))
                        mismatches.fetch_add(1);
                }
            });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(mismatches.load(), 0);
    reader->Release();
    RemoveTree(directory);
    FileSystem::Shutdown();
}

// Waiters on a fill that fails used to take the reset block as filled; each must see the failure.
TEST(ArchiveReaderThreaded, FailedFillIsSeenByEveryWaiter)
{
    Bytes info;
    info.Raw(std::vector<uint8_t>(16, 0)).U32(1).U32(5000).U32(200).U16(kCompressionLz4).U32(0);
    Bytes archive;
    archive.Str("ZeltaFS").U32(6).Str("5.x.x").Str("t");
    // The strings and version take 20 bytes here; the 20 added are the 8-byte total and three
    // 4-byte fields still to be written. The total is then 40 + 34 + 200 = 274.
    const uint64_t headerSize = archive.data.size() + 20;
    archive.U64(headerSize + info.data.size() + 200)
        .U32(uint32_t(info.data.size()))
        .U32(uint32_t(info.data.size()));
    // As LZ4, 0xEE asks for 14 literals and then a match 0xEEEE = 61166 bytes back, far before the
    // start of the output, so decoding must fail.
    archive.U32(kArchiveBlocksAndDirectoryInfoCombined).Raw(info.data).Raw(std::vector<uint8_t>(200, 0xEE));
    ArchiveStorageReader* reader = OpenMemoryArchive(archive.data);
    ASSERT_NE(reader, nullptr);
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back(
            [&]
            {
                // All reads hit the only block, so threads meet on the same fill, and a failed
                // block must fail again on each later read.
                for (int i = 0; i < 20; ++i)
                {
                    uint8_t buffer[16];
                    uint64_t got = 0;
                    if (reader->Read(100, sizeof(buffer), buffer, &got) == kArchiveReaderDecoderError &&
                        got == 0)
                        failures.fetch_add(1);
                }
            });
    }
    for (std::thread& thread : threads)
        thread.join();
    // 4 * 20 = 80: a single read that reports success, another error or some bytes lowers the
    // count.
    EXPECT_EQ(failures.load(), kThreads * 20);
    reader->Release();
}
