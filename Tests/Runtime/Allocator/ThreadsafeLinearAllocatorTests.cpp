/*
 * Drives a ThreadsafeLinearAllocator from one thread through leak ageing, bad frees, block
 * switching, overflow and resizing. The tests build their own allocator with 4096-byte blocks, so
 * its counts start from zero. The overflow allocator belongs to the global MemoryManager, so its
 * count is compared with a value read beforehand. The warnings are checked by capturing stdout
 * around the calls that should print them.
 */
#include "Runtime/Allocator/ThreadsafeLinearAllocator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "Runtime/Allocator/MemoryManager.h"

// The warnings are checked on the console output of the logging layer.
TEST(ThreadsafeLinearAllocator, AnAllocationAliveFourFramesLaterIsReportedAsALeak)
{
    ThreadsafeLinearAllocator allocator(4096, 2, "ALLOC_TEST_JOB");
    void* old = allocator.Allocate(64, 16);
    void* recent = nullptr;
    // At frame 4 `old` has lived through four FrameMaintenance calls, but `recent`, allocated
    // after the first, through three. The warning must therefore be due to `old` and appear in the
    // fourth call, not earlier.
    for (int frame = 1; frame <= 4; ++frame)
    {
        testing::internal::CaptureStdout();
        allocator.FrameMaintenance(false);
        const std::string out = testing::internal::GetCapturedStdout();
        const bool warned =
            out.find("Internal: JobTempAlloc has allocations that are more than 4 frames old - "
                     "this is not allowed and likely a leak") != std::string::npos;
        EXPECT_EQ(warned, frame == 4) << "frame " << frame;
        if (frame == 1)
            recent = allocator.Allocate(64, 16);
    }
    allocator.Deallocate(old);
    allocator.Deallocate(recent);
    // Four more frames cover the whole age limit, so a block still counted as live after its free
    // would show up as output.
    testing::internal::CaptureStdout();
    for (int frame = 0; frame < 4; ++frame)
        allocator.FrameMaintenance(false);
    allocator.FrameMaintenance(true);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

    void* leaked = allocator.Allocate(64, 16);
    testing::internal::CaptureStdout();
    // Passing true reports a live block whatever its age: `leaked` has not been through a single
    // frame.
    allocator.FrameMaintenance(true);
    EXPECT_NE(
        testing::internal::GetCapturedStdout().find(
            "Internal: There are remaining Allocations on the JobTempAlloc. This is a leak, and will impact "
            "performance"),
        std::string::npos);
    allocator.Deallocate(leaked);
}

TEST(ThreadsafeLinearAllocator, InvalidAndDoubleFreesAreDetectedByTheMarker)
{
    ThreadsafeLinearAllocator allocator(4096, 2, "ALLOC_TEST_JOB");
    char* p = static_cast<char*>(allocator.Allocate(64, 16));
    allocator.Deallocate(p);
    testing::internal::CaptureStdout();
    allocator.Deallocate(p);
    EXPECT_NE(testing::internal::GetCapturedStdout().find(
                  "Invalid memory pointer was detected in ThreadsafeLinearAllocator::Deallocate!"),
              std::string::npos);
    // The rejected free must not lower the count a second time.
    EXPECT_EQ(allocator.GetNumberOfAllocations(), 0u);
}

TEST(ThreadsafeLinearAllocator, BlocksFillSwitchAndOverflow)
{
    ThreadsafeLinearAllocator allocator(4096, 2, "ALLOC_TEST_JOB");
    BaseAllocator* overflow = GetMemoryManager().GetAllocator(kMemTempOverflow);
    const size_t overflowBefore = overflow->GetNumberOfAllocations();
    // Larger than a block: straight to the overflow label, freed there.
    void* big = allocator.Allocate(5000, 16);
    ASSERT_NE(big, nullptr);
    EXPECT_FALSE(allocator.Contains(big));
    EXPECT_EQ(overflow->GetNumberOfAllocations(), overflowBefore + 1);
    allocator.Deallocate(big);
    EXPECT_EQ(overflow->GetNumberOfAllocations(), overflowBefore);

    void* blocks[8];
    for (void*& p : blocks)
    {
        // Two requests take at least 3000 of a block's 4096 bytes and a third would need 4500, so
        // the first four fit and the other four overflow.
        p = allocator.Allocate(1500, 64);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 64, 0u);
        EXPECT_EQ(allocator.GetPtrSize(p), 1500u);
    }
    // Two per block, two blocks: the rest overflowed.
    EXPECT_EQ(allocator.GetBlockCount(), 2);
    // The count is cumulative: the 5000-byte request stays in it although it was freed above,
    // giving 1 + 4 = 5.
    EXPECT_EQ(allocator.GetOverflowCount(), 1u + 4u);
    for (void* p : blocks)
        allocator.Deallocate(p);
    EXPECT_EQ(allocator.GetUsedBlockCount(), 0u);
    void* again = allocator.Allocate(1500, 16);
    EXPECT_TRUE(allocator.Contains(again));
    allocator.Deallocate(again);
}

TEST(ThreadsafeLinearAllocator, AFullSingleBlockStartsAgainOnceEmpty)
{
    // With one block, a block that filled up and emptied must come back rather than overflow forever.
    ThreadsafeLinearAllocator allocator(4096, 1, "ALLOC_TEST_JOB");
    void* a = allocator.Allocate(3000, 16);
    allocator.Deallocate(a);
    // 3000 + 3000 exceeds 4096, so this request fits only if the block was rewound after `a` was
    // freed.
    void* b = allocator.Allocate(3000, 16);
    EXPECT_TRUE(allocator.Contains(b));
    allocator.Deallocate(b);
    EXPECT_EQ(allocator.GetOverflowCount(), 0u);
}

TEST(ThreadsafeLinearAllocator, ReallocateShrinksInPlaceAndGrowsByCopy)
{
    ThreadsafeLinearAllocator allocator(4096, 2, "ALLOC_TEST_JOB");
    char* p = static_cast<char*>(allocator.Allocate(100, 16));
    for (int i = 0; i < 100; ++i)
        p[i] = char(i);
    EXPECT_EQ(allocator.Reallocate(p, 50, 16), p);
    char* q = static_cast<char*>(allocator.Reallocate(p, 400, 16));
    ASSERT_NE(q, nullptr);
    // The shrink gave up bytes 50 to 99, so the growing copy has to preserve just the first 50.
    for (int i = 0; i < 50; ++i)
        ASSERT_EQ(q[i], char(i));
    allocator.Deallocate(q);
    EXPECT_EQ(allocator.GetNumberOfAllocations(), 0u);
}
