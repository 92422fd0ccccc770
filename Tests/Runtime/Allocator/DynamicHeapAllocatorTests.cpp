/*
 * Checks a pool that carves blocks out of memory handed to it, and a heap that adds such pools
 * when a request does not fit. Random traffic stamps each block with a seeded pattern and verifies
 * it before the free, so two overlapping blocks show up as a changed byte. The remaining tests
 * cover resizing in place and the release of emptied pools.
 */
#include "Runtime/Allocator/DynamicHeapAllocator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "Runtime/Allocator/TLSFPool.h"

namespace
{
struct Live
{
    unsigned char* p;
    size_t size;
    unsigned char seed;
};

// The pattern wraps at 256: seed 250 gives 250 to 255, then 0. The sum is computed as a size_t, so
// without the cast it would not wrap and long blocks would fail.
bool Intact(const Live& live)
{
    for (size_t i = 0; i < live.size; ++i)
    {
        if (live.p[i] != static_cast<unsigned char>(live.seed + i))
            return false;
    }
    return true;
}
} // namespace

TEST(TLSFPool, RandomTrafficKeepsBlocksApartAndCoalescesBackToOne)
{
    alignas(16) static unsigned char memory[256 * 1024];
    TLSFPool pool;
    ASSERT_TRUE(pool.AddPool(memory, sizeof(memory)));
    EXPECT_TRUE(pool.IsPoolEmpty(memory));
    std::mt19937 random(42);
    std::vector<Live> live;
    for (int step = 0; step < 4000; ++step)
    {
        // Two steps in three allocate, so the pool tends to fill up and null from Allocate is an
        // expected outcome.
        if (live.empty() || random() % 3 != 0)
        {
            const size_t size = 1 + random() % 2000;
            // The shift of 0 to 5 gives alignments from 16 to 512.
            const size_t align = size_t(16) << (random() % 6);
            unsigned char* p = static_cast<unsigned char*>(pool.Allocate(size, align));
            if (p == nullptr)
                continue;
            ASSERT_EQ(reinterpret_cast<uintptr_t>(p) % align, 0u);
            ASSERT_GE(pool.GetBlockSize(p), size);
            const unsigned char seed = static_cast<unsigned char>(random());
            for (size_t i = 0; i < size; ++i)
                p[i] = static_cast<unsigned char>(seed + i);
            live.push_back({p, size, seed});
        }
        else
        {
            const size_t index = random() % live.size();
            ASSERT_TRUE(Intact(live[index]));
            pool.Free(live[index].p);
            live[index] = live.back();
            live.pop_back();
        }
    }
    for (const Live& l : live)
    {
        ASSERT_TRUE(Intact(l));
        pool.Free(l.p);
    }
    EXPECT_TRUE(pool.IsPoolEmpty(memory));
    EXPECT_EQ(pool.GetFreeBlockCount(), 1u);
    // Three quarters of the pool in one piece: only possible if everything merged back.
    EXPECT_NE(pool.Allocate(sizeof(memory) / 4 * 3, 16), nullptr);
}

TEST(TLSFPool, ResizeInPlaceUsesTheFreeNeighbour)
{
    alignas(16) static unsigned char memory[64 * 1024];
    TLSFPool pool;
    ASSERT_TRUE(pool.AddPool(memory, sizeof(memory)));
    void* a = pool.Allocate(100, 16);
    void* b = pool.Allocate(100, 16);
    // Growing in place needs free space directly behind the block. b has the rest of the pool
    // behind it, a has only b.
    EXPECT_EQ(pool.ResizeInPlace(a, 1000), nullptr); // b is in the way
    EXPECT_EQ(pool.ResizeInPlace(b, 1000), b);
    EXPECT_GE(pool.GetBlockSize(b), 1000u);
    EXPECT_EQ(pool.ResizeInPlace(b, 32), b);
    pool.Free(a);
    pool.Free(b);
    EXPECT_TRUE(pool.IsPoolEmpty(memory));
    EXPECT_FALSE(pool.AddPool(memory, 16)); // too small to hold a block
}

TEST(DynamicHeapAllocator, GrowsByPoolsAndReleasesEmptiedExtraPools)
{
    DynamicHeapAllocator heap(64 * 1024, "ALLOC_TEST_HEAP");
    void* small = heap.Allocate(100, 16);
    EXPECT_EQ(heap.GetPoolCount(), 1u);
    void* huge = heap.Allocate(1024 * 1024, 4096);
    ASSERT_NE(huge, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(huge) % 4096, 0u);
    EXPECT_EQ(heap.GetPoolCount(), 2u);
    EXPECT_TRUE(heap.Contains(huge));
    // The size reported is the one requested, not rounded up.
    EXPECT_EQ(heap.GetPtrSize(huge), 1024u * 1024u);
    size_t walked = 0;
    // The lambda captures nothing, so the counter reaches it through the user pointer.
    heap.WalkAllocations(
        [](const void* p, size_t size, AllocationRootReference*, void* n)
        {
            if (size == 1024 * 1024 || size == 100)
                ++*static_cast<size_t*>(n);
            (void)p;
        },
        &walked);
    EXPECT_EQ(walked, 2u);
    heap.Deallocate(huge);
    // Only the second pool goes; the first still holds the small block.
    EXPECT_EQ(heap.GetPoolCount(), 1u);
    small = heap.Reallocate(small, 200, 16);
    EXPECT_EQ(heap.GetPtrSize(small), 200u);
    heap.Deallocate(small);
    EXPECT_EQ(heap.GetNumberOfAllocations(), 0u);
    EXPECT_EQ(heap.GetAllocatedMemorySize(), 0u);
}
