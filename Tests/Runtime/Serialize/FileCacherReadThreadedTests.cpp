// The read-queue path of FileCacherRead: blocks that are not resident are read by the
// "AsyncReadManager" thread, and reading block n starts the read of block n + 1. Test files written
// just before sit in the page cache, where the reader copies them itself; these tests make it meet
// files that are not resident.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "Runtime/Serialize/SerializationCaching/FileCacherRead.h"
#include "Runtime/VirtualFileSystem/AsyncReadManager.h"
#include "Runtime/VirtualFileSystem/File.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Runtime/VirtualFileSystem/MemoryFileSystem/MemoryFileSystem.h"

namespace
{
constexpr size_t kBlock = 4096;
constexpr size_t kBlocks = 6;
constexpr size_t kFileSize = kBlocks * kBlock - 100; // the last block is short

std::vector<uint8_t> Pattern(size_t length)
{
    std::vector<uint8_t> bytes(length);
    for (size_t i = 0; i < length; ++i)
        bytes[i] = uint8_t(i * 13 + 5 + (i >> 9));
    return bytes;
}

// Files in memory, so never local and never resident for the reader; records every positioned read
// and the thread that made it.
class CountingFileSystem : public MemoryFileSystem
{
public:
    struct ReadRecord
    {
        uint64_t position;
        uint64_t size;
        std::thread::id thread;
    };

    CountingFileSystem() : MemoryFileSystem("counted:/") {}

    bool Read(FileEntryData& entry, uint64_t position, uint64_t size, void* buffer, uint64_t* read) override
    {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Reads.push_back({position, size, std::this_thread::get_id()});
        }
        return MemoryFileSystem::Read(entry, position, size, buffer, read);
    }
    using MemoryFileSystem::Read;

    std::vector<ReadRecord> Reads()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Reads;
    }
    bool HasRead(uint64_t position)
    {
        for (const ReadRecord& read : Reads())
            if (read.position == position)
                return true;
        return false;
    }

private:
    std::mutex m_Mutex;
    std::vector<ReadRecord> m_Reads;
};

class FileCacherReadQueue : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_StartedFileSystem = !FileSystemIsMounted();
        FileSystem::Start();
        InitializeAsyncReadManager();
    }
    // The read queue keeps closed file slots that name the handlers which served them: it must not
    // outlive this suite into others that replace the file system.
    static void TearDownTestSuite()
    {
        CleanupAsyncReadManager();
        if (s_StartedFileSystem)
            FileSystem::Shutdown();
    }

    static inline bool s_StartedFileSystem = false;
};

// Locks every block in order, checks its bytes, and returns false at the first difference.
bool ReadAllBlocks(FileCacherRead& reader, const std::vector<uint8_t>& bytes)
{
    for (size_t index = 0; index * kBlock < bytes.size(); ++index)
    {
        uint8_t* begin = nullptr;
        uint8_t* end = nullptr;
        if (!reader.LockCacheBlock(index, &begin, &end))
            return false;
        const size_t expected = std::min(kBlock, bytes.size() - index * kBlock);
        const bool same = size_t(end - begin) == expected &&
                          std::memcmp(begin, bytes.data() + index * kBlock, expected) == 0;
        reader.UnlockCacheBlock(index);
        if (!same)
            return false;
    }
    return true;
}

// The pages of `path` that are in the page cache.
size_t ResidentPages(const char* path, size_t size)
{
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return size;
    void* map = mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
    close(fd);
    if (map == MAP_FAILED)
        return size;
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    std::vector<unsigned char> resident((size + page - 1) / page);
    size_t count = resident.size();
    if (mincore(map, size, resident.data()) == 0)
    {
        count = 0;
        for (unsigned char flag : resident)
            count += flag & 1;
    }
    munmap(map, size);
    return count;
}
} // namespace

TEST_F(FileCacherReadQueue, BlocksOfAFileThatIsNotLocalComeThroughTheQueueWithTheNextBlockPrefetched)
{
    // Never destroyed: the read queue's closed file slots keep naming the handler that served them,
    // and reopening such a slot calls into it.
    static CountingFileSystem& handler = *new CountingFileSystem();
    ASSERT_TRUE(GetFileSystem().MountHandler(&handler));
    const std::vector<uint8_t> bytes = Pattern(kFileSize);
    {
        File file;
        ASSERT_TRUE(file.Open("counted:/level0", kWritePermission));
        ASSERT_TRUE(file.Write(bytes.data(), bytes.size()));
        file.Close();
    }
    {
        FileCacherRead reader(kMemSerialization, "counted:/level0", kBlock);
        ASSERT_TRUE(reader.IsValid());
        ASSERT_EQ(reader.GetFileLength(), kFileSize);
        const size_t before = handler.Reads().size();

        uint8_t* begin = nullptr;
        uint8_t* end = nullptr;
        ASSERT_TRUE(reader.LockCacheBlock(0, &begin, &end));
        ASSERT_EQ(std::memcmp(begin, bytes.data(), kBlock), 0);
        // Block 1 was requested along with block 0 and is read without anyone asking for it.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!handler.HasRead(kBlock) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_TRUE(handler.HasRead(kBlock));
        reader.UnlockCacheBlock(0);

        ASSERT_TRUE(ReadAllBlocks(reader, bytes));
        const std::vector<CountingFileSystem::ReadRecord> reads = handler.Reads();
        // Every block once, in order, none of it on this thread: the prefetched ones are not read twice.
        ASSERT_EQ(reads.size() - before, kBlocks);
        for (size_t i = 0; i < kBlocks; ++i)
        {
            const CountingFileSystem::ReadRecord& read = reads[before + i];
            EXPECT_EQ(read.position, i * kBlock);
            EXPECT_EQ(read.size, i + 1 < kBlocks ? kBlock : kFileSize - i * kBlock);
            EXPECT_NE(read.thread, std::this_thread::get_id());
        }
        EXPECT_EQ(reader.GetQueuedReadCount(), kBlocks);

        // A direct read of bytes that are not resident goes through the queue as well.
        std::vector<uint8_t> middle(3000);
        ASSERT_TRUE(reader.DirectRead(middle.data(), kBlock + 10, middle.size()));
        EXPECT_EQ(std::memcmp(middle.data(), bytes.data() + kBlock + 10, middle.size()), 0);
        EXPECT_EQ(reader.GetQueuedReadCount(), kBlocks + 1);
    }
    GetFileSystem().UnmountHandler(&handler);
}

// A local file dropped from the page cache: the reader finds its blocks not resident and reads them
// through the queue (the kernel may read ahead and make later blocks resident again meanwhile).
TEST_F(FileCacherReadQueue, ALocalFileDroppedFromThePageCacheIsReadThroughTheQueue)
{
    char name[] = "/tmp/zelta-file-cacher-XXXXXX";
    const int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    const std::string path = name;
    const std::vector<uint8_t> bytes = Pattern(kFileSize);
    ASSERT_EQ(write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    ASSERT_EQ(fsync(fd), 0);
    posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    close(fd);
    if (ResidentPages(path.c_str(), kFileSize) != 0)
    {
        unlink(path.c_str());
        GTEST_SKIP() << "the file system kept the file in the page cache";
    }
    {
        FileCacherRead reader(kMemSerialization, path.c_str(), kBlock);
        ASSERT_TRUE(reader.IsValid());
        EXPECT_TRUE(ReadAllBlocks(reader, bytes));
        EXPECT_GE(reader.GetQueuedReadCount(), 1u);
    }
    // Resident now: the same reads are copies on this thread, and the queue sees none of them.
    {
        FileCacherRead reader(kMemSerialization, path.c_str(), kBlock);
        EXPECT_TRUE(ReadAllBlocks(reader, bytes));
        EXPECT_EQ(reader.GetQueuedReadCount(), 0u);
    }
    unlink(path.c_str());
}
