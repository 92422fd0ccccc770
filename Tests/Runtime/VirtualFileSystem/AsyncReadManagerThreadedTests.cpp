// The "AsyncReadManager" worker against requests from several threads.
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/VirtualFileSystem/AsyncReadManager.h"
#include "Tests/Runtime/VirtualFileSystem/VirtualFileSystemTestSupport.h"

namespace
{
class AsyncReadManagerTest : public FileSystemTest
{
protected:
    void SetUp() override
    {
        // The base fixture goes up before the manager and comes down after it, so the worker runs
        // only while the test's file system is set up.
        FileSystemTest::SetUp();
        InitializeAsyncReadManager();
    }
    void TearDown() override
    {
        CleanupAsyncReadManager();
        FileSystemTest::TearDown();
    }

    // Reads through the manager and waits; returns the final status.
    static AsyncReadStatus ReadNow(const std::string& path, uint64_t position, uint64_t size,
                                   std::string* out)
    {
        AsyncReadCommand command;
        // The command and its buffer live in this frame while the worker fills them, so the wait
        // below must come before the return.
        std::string buffer(size, '\0');
        command.path = path.c_str();
        command.position = position;
        command.size = size;
        command.buffer = buffer.data();
        AsyncReadRequest(&command);
        AsyncReadWaitDone(&command);
        // The buffer is copied out whatever the status, so callers have to check the status before
        // they trust the text.
        if (out != nullptr)
            *out = buffer;
        return command.GetStatus();
    }
};

TEST_F(AsyncReadManagerTest, CompletionAndFailureStatuses)
{
    ASSERT_TRUE(WriteWhole(Disk("data.bin"), "0123456789"));
    // Opening a FIFO for reading normally waits until a writer appears. One such file could hold
    // up the single queue for good, hence the request on it further down.
    ASSERT_EQ(mkfifo(Disk("pipe").c_str(), 0600), 0);
    std::string read;
    AsyncReadCommand fresh;
    EXPECT_EQ(fresh.GetStatus(), kAsyncReadCreated);
    AsyncReadWaitDone(&fresh); // a command never requested does not block

    EXPECT_EQ(ReadNow(Disk("data.bin"), 2, 5, &read), kAsyncReadDone);
    EXPECT_EQ(read, "23456");
    // Only 2 bytes remain from position 8 of the 10, and a request counts as done only when all of
    // its bytes arrive.
    EXPECT_EQ(ReadNow(Disk("data.bin"), 8, 5, nullptr), kAsyncReadFailed) << "short read";
    EXPECT_EQ(ReadNow(Disk("data.bin"), 100, 1, nullptr), kAsyncReadFailed) << "past the end";
    EXPECT_EQ(ReadNow(Disk("missing.bin"), 0, 1, nullptr), kAsyncReadFailed);
    EXPECT_TRUE(LoggedMessages::Get().Contains("Could not open file " + Disk("missing.bin") + " for read"));
    EXPECT_EQ(ReadNow(Disk("pipe"), 0, 1, nullptr), kAsyncReadFailed) << "a FIFO fails instead of blocking";
    EXPECT_EQ(ReadNow(Disk("data.bin"), 0, 10, &read), kAsyncReadDone) << "the worker still serves";
}

TEST_F(AsyncReadManagerTest, ManyThreadsRequestAndWait)
{
    const int kFiles = 8; // more than the cache holds
    for (int i = 0; i < kFiles; ++i)
        ASSERT_TRUE(WriteWhole(Disk("f" + std::to_string(i)), std::string(64, static_cast<char>('a' + i))));
    // The threads only count mismatches, and the one check is made after they have joined. The
    // counter is atomic because all four may raise it at once.
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
    {
        threads.emplace_back(
            [&, t]
            {
                for (int round = 0; round < 50; ++round)
                {
                    // Threads start one file apart and step through all eight, so handles are
                    // opened and evicted while others are in use. Thread 3 in round 6 reads file 9
                    // % 8 = 1.
                    const int index = (t + round) % kFiles;
                    AsyncReadCommand command;
                    char buffer[16] = {};
                    command.path = Disk("f" + std::to_string(index)).c_str();
                    // Positions run from 0 to 47, so a 16-byte read ends at 63 at most and stays
                    // inside the 64-byte file. Round 48 starts again at 0.
                    command.position = static_cast<uint64_t>(round % 48);
                    command.size = sizeof(buffer);
                    command.buffer = buffer;
                    AsyncReadRequest(&command);
                    AsyncReadWaitDone(&command);
                    // Each file repeats a single letter, so the expected text does not depend on
                    // the position, and bytes from a wrong file show at once.
                    if (command.GetStatus() != kAsyncReadDone ||
                        std::string(buffer, 16) != std::string(16, 'a' + index))
                        ++wrong;
                }
            });
    }
    // The threads hold references to wrong and to other locals, so they must end before the count
    // is read and before this frame goes.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST_F(AsyncReadManagerTest, CachedHandlesUntilForcedClosedOrEvicted)
{
    for (char name : std::string("abcdef"))
        ASSERT_TRUE(WriteWhole(Disk(std::string(1, name)), std::string(4, name)));
    // Puts a new file in place of an old one by renaming. The new text has four bytes like the
    // old, so the same read succeeds through either handle and only the contents tell which one
    // was used.
    auto replace = [&](char name)
    {
        // A new file under the old name: a cached handle still reads the old one.
        ASSERT_TRUE(WriteWhole(Disk("new"), "NEW!"));
        ASSERT_EQ(std::rename(Disk("new").c_str(), Disk(std::string(1, name)).c_str()), 0);
    };
    std::string read;
    for (char name : std::string("abcdef")) // "f" takes the slot of "a", the least recently used
        ASSERT_EQ(ReadNow(Disk(std::string(1, name)), 0, 4, nullptr), kAsyncReadDone);
    // Both files are replaced, but only "a" has lost its handle by now. The next reads must
    // therefore differ: new contents for "a", old contents for "c".
    replace('a');
    replace('c');
    EXPECT_EQ(ReadNow(Disk("a"), 0, 4, &read), kAsyncReadDone); // reopened; "b" is evicted now
    EXPECT_EQ(read, "NEW!");
    EXPECT_EQ(ReadNow(Disk("c"), 0, 4, &read), kAsyncReadDone);
    EXPECT_EQ(read, "cccc") << "still the cached handle";
    // Closing by name drops the handle, so the next read opens the path again and finds the
    // replacement.
    AsyncReadForceCloseFile(Disk("c").c_str());
    EXPECT_EQ(ReadNow(Disk("c"), 0, 4, &read), kAsyncReadDone);
    EXPECT_EQ(read, "NEW!");
    // "d" has kept its slot since the first round of reads, so without the call that closes
    // everything the read below would still return "dddd".
    replace('d');
    AsyncReadForceCloseAllFiles();
    EXPECT_EQ(ReadNow(Disk("d"), 0, 4, &read), kAsyncReadDone);
    EXPECT_EQ(read, "NEW!");
}

TEST_F(AsyncReadManagerTest, CleanupFailsWhatIsStillQueued)
{
    ASSERT_TRUE(WriteWhole(Disk("data.bin"), std::string(4096, 'd')));
    // The queue works on the address of each command until it is finished. Separate allocations
    // keep those addresses fixed while the vector grows, and the buffers are all made before the
    // first request for the same reason.
    std::vector<std::unique_ptr<AsyncReadCommand>> commands;
    std::vector<std::string> buffers(200, std::string(4096, '\0'));
    for (size_t i = 0; i < buffers.size(); ++i)
    {
        commands.push_back(std::make_unique<AsyncReadCommand>());
        commands.back()->path = Disk("data.bin").c_str();
        commands.back()->size = 4096;
        commands.back()->buffer = buffers[i].data();
        AsyncReadRequest(commands.back().get());
    }
    // How many reads the worker has finished by now depends on timing, so either final status is
    // accepted. Nothing waits on the commands afterwards, so the cleanup itself must leave none of
    // them pending.
    CleanupAsyncReadManager();
    for (const auto& command : commands)
    {
        const AsyncReadStatus status = command->GetStatus();
        EXPECT_TRUE(status == kAsyncReadDone || status == kAsyncReadFailed) << status;
    }
    InitializeAsyncReadManager(); // for TearDown
}
// A mounted handler (an archive's, say) may be unmounted and deleted once its readers are done,
// while the queue keeps the slot it read through for reuse. Reusing that slot, and cleaning the
// queue up, must not call into the deleted handler.
TEST_F(AsyncReadManagerTest, SlotOutlivesUnmountedHandler)
{
    ASSERT_TRUE(WriteWhole(Disk("after.bin"), "after"));
    // The test owns the handler and mounts only a raw pointer, which lets it delete the handler in
    // the middle of the test.
    std::unique_ptr<MemoryFileSystem> mounted(new MemoryFileSystem("gone:/"));
    ASSERT_TRUE(GetFileSystem().MountHandler(mounted.get()));
    ASSERT_TRUE(WriteWhole("gone:/data.bin", "through the mount"));
    std::string read;
    EXPECT_EQ(ReadNow("gone:/data.bin", 0, 7, &read), kAsyncReadDone);
    EXPECT_EQ(read, "through");
    AsyncReadForceCloseFile("gone:/data.bin"); // what a finished reader does
    // Unmounting comes before the deletion, so that the file system no longer holds the pointer
    // when the object goes.
    ASSERT_TRUE(GetFileSystem().UnmountHandler(mounted.get()));
    mounted.reset();

    // Every slot gets reused, the deleted handler's among them.
    for (int i = 0; i < AsyncReadManagerThreaded::kCachedFileCount + 1; ++i)
    {
        const std::string name = Disk("f" + std::to_string(i));
        ASSERT_TRUE(WriteWhole(name, "x"));
        EXPECT_EQ(ReadNow(name, 0, 1, nullptr), kAsyncReadDone);
    }
    // The name was readable before, so this failure shows that neither a mount nor a cached handle
    // for it is left. The read after it proves that the worker survived.
    EXPECT_EQ(ReadNow("gone:/data.bin", 0, 1, nullptr), kAsyncReadFailed) << "no longer mounted";
    EXPECT_EQ(ReadNow(Disk("after.bin"), 0, 5, &read), kAsyncReadDone);
    EXPECT_EQ(read, "after");
}
} // namespace
