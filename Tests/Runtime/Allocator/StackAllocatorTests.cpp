#include "Runtime/Allocator/StackAllocator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "Runtime/Allocator/MemoryManager.h"

namespace
{
constexpr size_t kBlock = 4096;

class StackAllocatorTest : public testing::Test
{
protected:
    StackAllocator m_Stack{kBlock, kMemTempOverflow, "ALLOC_TEST_STACK"};
};
} // namespace

TEST_F(StackAllocatorTest, OutOfOrderFreesKeepSpaceUntilEverythingAboveIsFreed)
{
    char* a = static_cast<char*>(m_Stack.Allocate(100, 16));
    char* b = static_cast<char*>(m_Stack.Allocate(100, 16));
    char* c = static_cast<char*>(m_Stack.Allocate(100, 16));
    ASSERT_TRUE(a && b && c);
    EXPECT_GE(b, a + 100 + StackAllocator::kHeaderSize);
    m_Stack.Deallocate(b);
    // b is not the top: its space stays taken, the next block still goes above c.
    char* d = static_cast<char*>(m_Stack.Allocate(10, 16));
    EXPECT_GT(d, c);
    m_Stack.Deallocate(d);
    // c was the top: freeing it pops c and the freed b beneath it.
    m_Stack.Deallocate(c);
    char* e = static_cast<char*>(m_Stack.Allocate(10, 16));
    EXPECT_EQ(e, b);
    m_Stack.Deallocate(e);
    m_Stack.Deallocate(a);
    EXPECT_TRUE(m_Stack.IsEmpty());
    EXPECT_EQ(m_Stack.GetNumberOfAllocations(), 0u);
    EXPECT_EQ(m_Stack.GetAllocatedMemorySize(), 0u);
    EXPECT_EQ(m_Stack.GetPeakAllocatedMemorySize(), 300u);
}

TEST_F(StackAllocatorTest, RequestsLargerThanTheBlockGoToTheOverflowLabelAndAreFreedThere)
{
    BaseAllocator* overflow = GetMemoryManager().GetAllocator(kMemTempOverflow);
    const size_t before = overflow->GetNumberOfAllocations();
    void* big = m_Stack.Allocate(kBlock * 2, 16);
    ASSERT_NE(big, nullptr);
    EXPECT_FALSE(m_Stack.Contains(big));
    EXPECT_TRUE(overflow->Contains(big));
    EXPECT_EQ(overflow->GetNumberOfAllocations(), before + 1);
    EXPECT_EQ(m_Stack.GetNumberOfAllocations(), 0u);
    std::memset(big, 1, kBlock * 2);
    big = m_Stack.Reallocate(big, kBlock * 3, 16);
    EXPECT_TRUE(overflow->Contains(big));
    m_Stack.Deallocate(big);
    EXPECT_EQ(overflow->GetNumberOfAllocations(), before);
    // The block is exactly full after one allocation that fills it.
    void* fill = m_Stack.Allocate(kBlock - StackAllocator::kHeaderSize, 16);
    EXPECT_TRUE(m_Stack.Contains(fill));
    void* more = m_Stack.Allocate(1, 16);
    EXPECT_FALSE(m_Stack.Contains(more));
    m_Stack.Deallocate(more);
    m_Stack.Deallocate(fill);
}

TEST_F(StackAllocatorTest, HeadersHoldFullSizesAndAlignmentIsKept)
{
    for (size_t align = 16; align <= 1024; align *= 2)
    {
        void* p = m_Stack.Allocate(align + 3, align);
        ASSERT_TRUE(m_Stack.Contains(p)) << align;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % align, 0u);
        EXPECT_EQ(m_Stack.GetPtrSize(p), align + 3);
        m_Stack.Deallocate(p);
    }
    EXPECT_TRUE(m_Stack.IsEmpty());
}

TEST_F(StackAllocatorTest, TheTopGrowsInPlaceOthersMove)
{
    char* a = static_cast<char*>(m_Stack.Allocate(64, 16));
    std::memset(a, 5, 64);
    char* grown = static_cast<char*>(m_Stack.Reallocate(a, 512, 16));
    EXPECT_EQ(grown, a);
    EXPECT_EQ(m_Stack.GetPtrSize(a), 512u);
    char* b = static_cast<char*>(m_Stack.Allocate(32, 16));
    char* moved = static_cast<char*>(m_Stack.Reallocate(a, 1024, 16));
    EXPECT_NE(moved, a);
    EXPECT_EQ(moved[63], 5);
    m_Stack.Deallocate(b);
    m_Stack.Deallocate(moved);
    EXPECT_TRUE(m_Stack.IsEmpty());
}

TEST_F(StackAllocatorTest, RequestedSizeIsAppliedOnlyWhenEmpty)
{
    void* p = m_Stack.Allocate(10, 16);
    m_Stack.SetRequestedSize(kBlock * 4);
    m_Stack.FrameMaintenance(false);
    EXPECT_EQ(m_Stack.GetBlockSize(), kBlock);
    m_Stack.Deallocate(p);
    m_Stack.FrameMaintenance(false);
    EXPECT_EQ(m_Stack.GetBlockSize(), kBlock * 4);
}

// The peak is only booked at frees; between frees it is the bytes live now, which a reader must see.
TEST_F(StackAllocatorTest, PeakCountsLiveBytesBeforeAnyFreeAndAcrossInPlaceResizes)
{
    void* a = m_Stack.Allocate(100, 16);
    void* b = m_Stack.Allocate(200, 16);
    EXPECT_EQ(m_Stack.GetPeakAllocatedMemorySize(), 300u);
    EXPECT_EQ(m_Stack.GetBookKeepingMemorySize(), 2 * StackAllocator::kHeaderSize);
    m_Stack.Deallocate(b);
    void* c = m_Stack.Allocate(50, 16);
    EXPECT_EQ(m_Stack.GetAllocatedMemorySize(), 150u);
    EXPECT_EQ(m_Stack.GetPeakAllocatedMemorySize(), 300u);
    EXPECT_EQ(m_Stack.Reallocate(c, 400, 16), c); // the top grows in place
    EXPECT_EQ(m_Stack.GetAllocatedMemorySize(), 500u);
    EXPECT_EQ(m_Stack.GetPeakAllocatedMemorySize(), 500u);
    EXPECT_EQ(m_Stack.Reallocate(c, 10, 16), c);
    EXPECT_EQ(m_Stack.GetAllocatedMemorySize(), 110u);
    EXPECT_EQ(m_Stack.GetPeakAllocatedMemorySize(), 500u);
    EXPECT_EQ(m_Stack.GetNumberOfAllocations(), 2u);
    m_Stack.FreeAllAllocations();
    EXPECT_TRUE(m_Stack.IsEmpty());
    EXPECT_EQ(m_Stack.GetNumberOfAllocations(), 0u);
    EXPECT_EQ(m_Stack.GetAllocatedMemorySize(), 0u);
    EXPECT_EQ(m_Stack.GetPeakAllocatedMemorySize(), 500u);
    EXPECT_EQ(m_Stack.Allocate(16, 16), a); // emptied: the next allocation starts at the bottom
}

// The live counts share one word with the live bytes, so the block may not outgrow their fields.
TEST_F(StackAllocatorTest, RequestedBlockSizesAreCappedAtFourGibibytes)
{
    m_Stack.SetRequestedSize(size_t(5) << 30);
    EXPECT_EQ(m_Stack.GetRequestedSize(), size_t(4) << 30);
    m_Stack.SetRequestedSize(kBlock);
    EXPECT_EQ(m_Stack.GetRequestedSize(), kBlock);
}

TEST(TemporaryAllocation, MainThreadTempAllocUsesTheStackAndOverflowsToJobMemory)
{
    MemoryManager& manager = GetMemoryManager();
    manager.ThreadInitialize(MemoryManager::kMainThreadTempAllocatorSize);
    BaseAllocator* tls = manager.GetAllocator(kMemTempAlloc);
    ASSERT_NE(tls, nullptr);
    EXPECT_STREQ(tls->GetName(), "ALLOC_TEMP_THREAD");
    void* small = ZELTA_MALLOC(kMemTempAlloc, 1000);
    EXPECT_TRUE(tls->Contains(small));
    void* big = ZELTA_MALLOC(kMemTempAlloc, manager.GetTempAllocatorSize() + 1);
    ASSERT_NE(big, nullptr);
    EXPECT_FALSE(tls->Contains(big));
    EXPECT_EQ(manager.GetAllocatorContainingPtr(big), nullptr); // an overflow block of the job allocator
    big = ZELTA_REALLOC(kMemTempAlloc, big, manager.GetTempAllocatorSize() + 100);
    ZELTA_FREE(kMemTempAlloc, big);
    ZELTA_FREE(kMemTempAlloc, small);
    EXPECT_EQ(manager.GetAllocator(kMemTempJobAlloc)->GetNumberOfAllocations(), 0u);
}

// Padding in front of over-aligned blocks, and behind a block shrunk in place below the top, is
// skipped when the stack is walked; freeing in any order must still empty it, with exact figures all
// along and the space given back (no creep from repeated over-aligned pairs).
TEST_F(StackAllocatorTest, OverAlignedAndShrunkBlocksKeepFiguresExactAndTheStackEmpties)
{
    char* first = static_cast<char*>(m_Stack.Allocate(24, 16));
    for (int round = 0; round < 50; ++round)
    {
        void* aligned = m_Stack.Allocate(100, 256);
        ASSERT_TRUE(m_Stack.Contains(aligned));
        EXPECT_EQ(reinterpret_cast<uintptr_t>(aligned) % 256, 0u);
        m_Stack.Deallocate(aligned);
    }
    char* a = static_cast<char*>(m_Stack.Allocate(40, 128));
    char* b = static_cast<char*>(m_Stack.Allocate(300, 16));
    char* c = static_cast<char*>(m_Stack.Allocate(8, 64));
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(m_Stack.Reallocate(b, 20, 16), b); // not the top: shrunk in place
    EXPECT_EQ(m_Stack.GetNumberOfAllocations(), 4u);
    EXPECT_EQ(m_Stack.GetAllocatedMemorySize(), 24u + 40 + 20 + 8);
    EXPECT_EQ(m_Stack.GetPtrSize(b), 20u);
    size_t walked = 0;
    m_Stack.WalkAllocations([](const void*, size_t size, AllocationRootReference*, void* total)
                            { *static_cast<size_t*>(total) += size; },
                            &walked);
    EXPECT_EQ(walked, 24u + 40 + 20 + 8);

    const struct
    {
        char* first;
        char* second;
        char* third;
    } orders[] = {{a, b, c}, {c, b, a}, {b, a, c}, {b, c, a}};
    for (const auto& order : orders)
    {
        SCOPED_TRACE(testing::Message() << "order " << (&order - orders));
        // Rebuild the same three blocks each time; they land where they did before.
        if (order.first != a || order.second != b)
        {
            EXPECT_EQ(m_Stack.Allocate(40, 128), a);
            EXPECT_EQ(m_Stack.Allocate(300, 16), b);
            EXPECT_EQ(m_Stack.Allocate(8, 64), c);
        }
        m_Stack.Deallocate(order.first);
        m_Stack.Deallocate(order.second);
        EXPECT_EQ(m_Stack.GetNumberOfAllocations(), 2u);
        m_Stack.Deallocate(order.third);
        EXPECT_EQ(m_Stack.GetNumberOfAllocations(), 1u);
        EXPECT_EQ(m_Stack.GetAllocatedMemorySize(), 24u);
        // Only `first` is left: the next block goes right above it again.
        char* next = static_cast<char*>(m_Stack.Allocate(16, 16));
        EXPECT_EQ(next, first + 32 + StackAllocator::kHeaderSize);
        m_Stack.Deallocate(next);
    }
    m_Stack.Deallocate(first);
    EXPECT_TRUE(m_Stack.IsEmpty());
    EXPECT_EQ(m_Stack.GetAllocatedMemorySize(), 0u);
}

// A second free of a block that is only marked must not count twice: the stack would later pop
// blocks that are still live.
TEST_F(StackAllocatorTest, FreeingAMarkedBlockAgainChangesNothing)
{
    void* a = m_Stack.Allocate(10, 16);
    void* b = m_Stack.Allocate(10, 16);
    void* c = m_Stack.Allocate(10, 16);
    m_Stack.Deallocate(a);
    m_Stack.Deallocate(a);
    m_Stack.Deallocate(c);
    EXPECT_EQ(m_Stack.GetNumberOfAllocations(), 1u);
    EXPECT_TRUE(m_Stack.Contains(b));
    void* d = m_Stack.Allocate(10, 16);
    EXPECT_GT(d, b); // b is still live, so d goes above it
    m_Stack.Deallocate(d);
    m_Stack.Deallocate(b);
    EXPECT_TRUE(m_Stack.IsEmpty());
}
