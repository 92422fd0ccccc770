// Path lookups while handlers are mounted and unmounted, and memory files shared between threads.
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/VirtualFileSystem/LocalFileSystem/LocalFileSystemPosix.h"
#include "Tests/Runtime/VirtualFileSystem/VirtualFileSystemTestSupport.h"

namespace
{
class FileSystemThreadedTest : public FileSystemTest
{
};

TEST_F(FileSystemThreadedTest, LookupsMountsAndMemoryFilesFromSeveralThreads)
{
    ASSERT_TRUE(WriteWhole("mem:/shared.txt", std::string(1000, 's')));
    // Declared before the threads and outliving them: both joins come before the end of the scope,
    // so no thread can be left using a handler that is gone.
    MemoryFileSystem extra("extra:");
    std::atomic<bool> stop{false};
    std::atomic<int> wrong{0};

    // Mounting and unmounting repeat without pause, so a lookup may catch the handler in either
    // state. The workers therefore accept both answers for "extra:/x", the extra handler or the
    // local one, and count anything else as wrong.
    std::thread mounter(
        [&]
        {
            while (!stop.load())
            {
                GetFileSystem().MountHandler(&extra);
                GetFileSystem().UnmountHandler(&extra);
            }
        });
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t)
    {
        workers.emplace_back(
            [&, t]
            {
                // Each worker writes only names built from its own number, so what it reads back
                // must match exactly, from 10 bytes in round 0 to 109 in round 99.
                const std::string own = "mem:/own" + std::to_string(t);
                for (int round = 0; round < 100; ++round)
                {
                    FileSystemHandler* handler = GetFileSystem().GetHandlerForPath("extra:/x");
                    if (handler != &extra && handler != &GetFileSystem().GetLocalHandler())
                        ++wrong;
                    const std::string data(10 + round, static_cast<char>('a' + t));
                    if (!WriteWhole(own, data) || ReadWhole(own) != data)
                        ++wrong;
                    // Copies of one shared file, each rewritten by its own thread.
                    FileSystemEntry shared("mem:/shared.txt");
                    FileSystemEntry copy((own + ".copy").c_str());
                    if (!shared.CopyTo(copy, kFileCopyDeleteTarget) || !WriteWhole(own + ".copy", data))
                        ++wrong;
                    if (ReadWhole("mem:/shared.txt") != std::string(1000, 's'))
                        ++wrong;
                }
            });
    }
    for (std::thread& worker : workers)
        worker.join();
    // Set only after the workers have been joined, so mounting goes on for as long as lookups do.
    stop.store(true);
    mounter.join();
    GetFileSystem().UnmountHandler(&extra);
    EXPECT_EQ(wrong.load(), 0);
}
} // namespace
