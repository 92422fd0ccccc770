// Real concurrency: these run under ThreadSanitizer too.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Allocator/TLSAllocator.h"
#include "Runtime/Allocator/ThreadsafeLinearAllocator.h"

namespace
{
struct Block
{
    uint32_t* p;
    size_t words;
    uint32_t pattern;
};

bool Intact(const Block& block)
{
    for (size_t i = 0; i < block.words; ++i)
    {
        if (block.p[i] != block.pattern + uint32_t(i))
            return false;
    }
    return true;
}
} // namespace

// A block whose live count reached 0 while another thread was reserving in it used to be restarted
// under that thread's feet, handing the same bytes out twice; the pattern check catches any overlap.
TEST(ThreadsafeLinearAllocator, ConcurrentUseNeverHandsOutTheSameBytesTwice)
{
    // Small blocks and few of them, so that blocks fill, empty and restart constantly.
    ThreadsafeLinearAllocator allocator(1024, 2, "ALLOC_TEST_JOB");
    constexpr int kThreads = 8;
    constexpr int kSteps = 40000;
    std::atomic<int> corrupted{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back(
            [&, t]
            {
                std::mt19937 random(uint32_t(t) * 7919u);
                Block held[2] = {};
                for (int step = 0; step < kSteps; ++step)
                {
                    Block& slot = held[random() % 2];
                    if (slot.p != nullptr)
                    {
                        std::this_thread::yield(); // let the others run while this block is held
                        if (!Intact(slot))
                            corrupted.fetch_add(1);
                        allocator.Deallocate(slot.p);
                        slot.p = nullptr;
                        continue;
                    }
                    slot.words = 1 + random() % 48;
                    slot.pattern = uint32_t(t) << 24 | uint32_t(step) << 8;
                    slot.p = static_cast<uint32_t*>(allocator.Allocate(slot.words * 4, 16));
                    ASSERT_NE(slot.p, nullptr);
                    for (size_t i = 0; i < slot.words; ++i)
                        slot.p[i] = slot.pattern + uint32_t(i);
                }
                for (Block& slot : held)
                {
                    if (slot.p == nullptr)
                        continue;
                    if (!Intact(slot))
                        corrupted.fetch_add(1);
                    allocator.Deallocate(slot.p);
                }
            });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(corrupted.load(), 0);
    EXPECT_EQ(allocator.GetNumberOfAllocations(), 0u);
    EXPECT_EQ(allocator.GetUsedBlockCount(), 0u);
    EXPECT_GT(allocator.GetOverflowCount(), 0u); // the blocks really ran out now and then
}

TEST(TLSAllocator, TheThreadBeyondTheTableFallsBackToTheOverflowLabel)
{
    MemoryManager& manager = GetMemoryManager();
    manager.ThreadInitialize(MemoryManager::kMainThreadTempAllocatorSize);
    TLSAllocator* tls = manager.GetTLSAllocator();
    ASSERT_NE(tls, nullptr);
    const int alreadyRegistered = tls->GetRegisteredThreadCount();
    const int threadCount = TLSAllocator::kMaxThreads - alreadyRegistered + 1;

    std::mutex mutex;
    std::condition_variable changed;
    int initialised = 0;
    bool release = false;
    std::atomic<int> withStack{0};
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t)
    {
        threads.emplace_back(
            [&]
            {
                manager.ThreadInitialize(16 * 1024);
                if (tls->GetThreadAllocator() != nullptr)
                    withStack.fetch_add(1);
                // Temporary memory works either way: the stack or the overflow label.
                void* p = ZELTA_MALLOC(kMemTempAlloc, 256);
                if (p == nullptr)
                    failures.fetch_add(1);
                ZELTA_FREE(kMemTempAlloc, p);
                std::unique_lock<std::mutex> lock(mutex);
                ++initialised;
                changed.notify_all();
                changed.wait(lock, [&] { return release; });
                lock.unlock();
                manager.ThreadCleanup();
            });
    }
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return initialised == threadCount; });
        EXPECT_EQ(tls->GetRegisteredThreadCount(), TLSAllocator::kMaxThreads);
        release = true;
        changed.notify_all();
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(withStack.load(), threadCount - 1);
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(tls->GetRegisteredThreadCount(), alreadyRegistered);
}

// A thread that never made a temporary stack gets its temporary blocks from the overflow label; the
// main thread, whose stack overflows into the job label, must still free them to their owner.
TEST(MemoryManager, TemporaryBlockOfAThreadWithoutStackIsFreedByTheMainThread)
{
    MemoryManager& manager = GetMemoryManager();
    manager.ThreadInitialize(MemoryManager::kMainThreadTempAllocatorSize);
    ASSERT_NE(manager.GetTLSAllocator()->GetThreadAllocator(), nullptr);
    const size_t totalBefore = manager.GetTotalAllocatedMemory();

    void* block = nullptr;
    BaseAllocator* owner = nullptr;
    size_t ownerCountBefore = 0;
    std::thread plain(
        [&]
        {
            block = ZELTA_MALLOC(kMemTempAlloc, 4096);
            owner = manager.GetAllocatorContainingPtr(block);
        });
    plain.join();
    ASSERT_NE(block, nullptr);
    ASSERT_NE(owner, nullptr);
    ownerCountBefore = owner->GetNumberOfAllocations();
    EXPECT_GE(manager.GetTotalAllocatedMemory(), totalBefore + 4096);

    ZELTA_FREE(kMemTempAlloc, block);
    EXPECT_EQ(owner->GetNumberOfAllocations(), ownerCountBefore - 1);
    EXPECT_EQ(manager.GetTotalAllocatedMemory(), totalBefore);
}

TEST(MemoryManager, ConcurrentLabelledTrafficKeepsStatisticsExact)
{
    MemoryManager& manager = GetMemoryManager();
    const size_t bytes = manager.GetAllocatedMemory(kMemAudio);
    const size_t count = manager.GetAllocCount(kMemAudio);
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t)
    {
        threads.emplace_back(
            [t]
            {
                std::mt19937 random{uint32_t(t)};
                void* held[8] = {};
                for (int step = 0; step < 5000; ++step)
                {
                    void*& slot = held[random() % 8];
                    if (slot != nullptr)
                    {
                        ZELTA_FREE(kMemAudio, slot);
                        slot = nullptr;
                    }
                    else
                        slot = ZELTA_MALLOC(kMemAudio, 16 + random() % 4096);
                }
                for (void* p : held)
                    ZELTA_FREE(kMemAudio, p);
            });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(manager.GetAllocatedMemory(kMemAudio), bytes);
    EXPECT_EQ(manager.GetAllocCount(kMemAudio), count);
}

// Each thread counts in counters of its own, handed on when it ends: the figures must stay exact
// when blocks outlive the threads that made them and are freed by threads that took those counters.
TEST(MemoryManager, LabelFiguresStayExactAcrossEndedThreadsAndCrossThreadFrees)
{
    MemoryManager& manager = GetMemoryManager();
    const size_t bytes = manager.GetAllocatedMemory(kMemPhysics);
    const size_t count = manager.GetAllocCount(kMemPhysics);
    constexpr int kThreads = 4;
    constexpr int kBlocks = 100;
    std::vector<void*> blocks[kThreads];
    size_t made = 0;
    for (int t = 0; t < kThreads; ++t)
        for (int i = 0; i < kBlocks; ++i)
            made += 16 + size_t(t * kBlocks + i);
    {
        std::vector<std::thread> makers;
        for (int t = 0; t < kThreads; ++t)
            makers.emplace_back(
                [t, &blocks]
                {
                    for (int i = 0; i < kBlocks; ++i)
                        blocks[t].push_back(ZELTA_MALLOC(kMemPhysics, 16 + size_t(t * kBlocks + i)));
                });
        for (std::thread& thread : makers)
            thread.join();
    }
    EXPECT_EQ(manager.GetAllocatedMemory(kMemPhysics), bytes + made);
    EXPECT_EQ(manager.GetAllocCount(kMemPhysics), count + kThreads * kBlocks);
    {
        // A new generation frees another thread's blocks, with traffic of its own in between.
        std::vector<std::thread> freers;
        for (int t = 0; t < kThreads; ++t)
            freers.emplace_back(
                [t, &blocks]
                {
                    for (void* p : blocks[(t + 1) % kThreads])
                    {
                        void* own = ZELTA_MALLOC(kMemPhysics, 64);
                        ZELTA_FREE(kMemPhysics, p);
                        ZELTA_FREE(kMemPhysics, own);
                    }
                });
        for (std::thread& thread : freers)
            thread.join();
    }
    EXPECT_EQ(manager.GetAllocatedMemory(kMemPhysics), bytes);
    EXPECT_EQ(manager.GetAllocCount(kMemPhysics), count);
}

// A thread's temporary stack lives in its own thread-local state, which other threads must not walk:
// they see the figures the owner published at its last frame maintenance.
TEST(TLSAllocator, OtherThreadsReadTheFiguresAThreadPublishedAtFrameMaintenance)
{
    MemoryManager& manager = GetMemoryManager();
    manager.ThreadInitialize(MemoryManager::kMainThreadTempAllocatorSize);
    TLSAllocator* tls = manager.GetTLSAllocator();
    ASSERT_NE(tls, nullptr);
    const size_t bytesBefore = tls->GetAllocatedMemorySize();
    const size_t countBefore = tls->GetNumberOfAllocations();

    std::mutex mutex;
    std::condition_variable changed;
    int step = 0; // 1: allocated and published, 2: main has read, 3: freed and published, 4: main done
    auto waitFor = [&](int wanted)
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return step >= wanted; });
    };
    auto advance = [&](int to)
    {
        std::lock_guard<std::mutex> lock(mutex);
        step = to;
        changed.notify_all();
    };
    bool ownFiguresExact = false;
    std::thread worker(
        [&]
        {
            manager.ThreadInitialize(64 * 1024);
            void* blocks[3] = {ZELTA_MALLOC(kMemTempAlloc, 100), ZELTA_MALLOC(kMemTempAlloc, 200),
                               ZELTA_MALLOC(kMemTempAlloc, 300)};
            StackAllocator* own = tls->GetThreadAllocator();
            ownFiguresExact =
                own != nullptr && own->GetAllocatedMemorySize() == 600 && own->GetNumberOfAllocations() == 3;
            manager.ThreadTempAllocFrameMaintenance();
            advance(1);
            waitFor(2);
            for (void* p : blocks)
                ZELTA_FREE(kMemTempAlloc, p);
            manager.ThreadTempAllocFrameMaintenance();
            advance(3);
            waitFor(4);
            manager.ThreadCleanup();
        });
    waitFor(1);
    EXPECT_EQ(tls->GetAllocatedMemorySize(), bytesBefore + 600);
    EXPECT_EQ(tls->GetNumberOfAllocations(), countBefore + 3);
    EXPECT_GE(tls->GetPeakAllocatedMemorySize(), size_t(600));
    advance(2);
    waitFor(3);
    EXPECT_EQ(tls->GetAllocatedMemorySize(), bytesBefore);
    EXPECT_EQ(tls->GetNumberOfAllocations(), countBefore);
    advance(4);
    worker.join();
    EXPECT_TRUE(ownFiguresExact);
}

// The table would otherwise keep pointing at the thread-local state of a thread that is gone.
TEST(TLSAllocator, AThreadThatEndsWithoutCleanupIsUnregistered)
{
    MemoryManager& manager = GetMemoryManager();
    manager.ThreadInitialize(MemoryManager::kMainThreadTempAllocatorSize);
    TLSAllocator* tls = manager.GetTLSAllocator();
    ASSERT_NE(tls, nullptr);
    const int registered = tls->GetRegisteredThreadCount();
    const size_t reserved = tls->GetReservedMemorySize();
    bool hadStack = false;
    std::thread worker(
        [&]
        {
            manager.ThreadInitialize(16 * 1024);
            hadStack = tls->GetThreadAllocator() != nullptr;
            void* p = ZELTA_MALLOC(kMemTempAlloc, 64);
            ZELTA_FREE(kMemTempAlloc, p);
        });
    worker.join();
    EXPECT_TRUE(hadStack);
    EXPECT_EQ(tls->GetRegisteredThreadCount(), registered);
    // Summing the figures reads every registered stack: none of them may be the ended thread's.
    EXPECT_EQ(tls->GetReservedMemorySize(), reserved);
}
