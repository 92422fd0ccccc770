/*
 * Tests a general allocator and two pieces on their own: the header in front of a block, which
 * stores its size and root, and a sparse bitmap of addresses. The header is written into a local
 * buffer and the bitmap gets made-up addresses, so huge sizes and high address bits are covered
 * without such memory. The allocator tests then check ownership, alignment, counts and
 * reallocation on real blocks. Figures must return to zero after the last free.
 */
#include "Runtime/Allocator/ZeltaDefaultAllocator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "Runtime/Allocator/AddressBitmap.h"
#include "Runtime/Allocator/AllocationHeader.h"

TEST(AllocationHeader, SizesAndRootsKeepAllSixtyFourBits)
{
    // Sizes of 2 GiB and more and root pointers above 4 GiB lost bits in a two-32-bit-word header.
    alignas(16) unsigned char raw[256];
    struct Case
    {
        size_t size;
        size_t align;
        uintptr_t root;
    };
    // The sizes are merely recorded, so no such memory is needed. Cut to 32 bits, (1 << 40) + 5
    // would read back as 5 and the root 0x100000000 as null. The last case covers a null root
    // together with a large alignment.
    const Case cases[] = {
        {size_t(3) << 30, 16, 0x7FFF12345670}, {(size_t(1) << 40) + 5, 64, 0x100000000}, {7, 128, 0}};
    for (const Case& c : cases)
    {
        void* user =
            AllocationHeader::Write(raw, c.size, c.align, reinterpret_cast<AllocationRootReference*>(c.root));
        EXPECT_EQ(reinterpret_cast<uintptr_t>(user) % c.align, 0u);
        EXPECT_EQ(AllocationHeader::GetSize(user), c.size);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(AllocationHeader::Get(user)->root), c.root);
        EXPECT_EQ(AllocationHeader::GetRaw(user), raw);
        const size_t padding = AllocationHeader::GetPadding(user);
        EXPECT_LT(padding, c.align);
        EXPECT_EQ(static_cast<unsigned char*>(user), raw + padding + AllocationHeader::kSize);
        // The last sizeof(size_t) bytes of the padding are left out of the fill check. Zero
        // padding is tested first because 0 - sizeof(size_t) would wrap to a huge unsigned bound.
        for (size_t i = 0; padding != 0 && i < padding - sizeof(size_t); ++i)
            ASSERT_EQ(raw[i], AllocationHeader::kPaddingFill);
    }
}

TEST(AddressBitmap, DistinguishesAddressesAcrossAllFortyEightBits)
{
    AddressBitmap bitmap;
    // Addresses that agree in bits 4-31 must not alias (the old map covered those bits only).
    const uintptr_t base = 0x12345670;
    // The first four share their low 32 bits; the last is the highest 16-byte granule below 1 <<
    // 47.
    const uintptr_t addresses[] = {base, base | (uintptr_t(1) << 32), base | (uintptr_t(1) << 40),
                                   base | (uintptr_t(1) << 47), 0x7FFFFFFFFFF0};
    for (uintptr_t a : addresses)
    {
        EXPECT_TRUE(bitmap.Insert(reinterpret_cast<void*>(a)));
        EXPECT_FALSE(bitmap.Contains(reinterpret_cast<void*>(a + 16)));
    }
    for (uintptr_t a : addresses)
        EXPECT_TRUE(bitmap.Contains(reinterpret_cast<void*>(a)));
    EXPECT_FALSE(bitmap.Contains(reinterpret_cast<void*>(base + 8))); // not on a granule
    // 1 << 48 is the first address beyond the 48 bits covered, so it must be refused rather than
    // folded onto address 0.
    EXPECT_FALSE(bitmap.Insert(reinterpret_cast<void*>(uintptr_t(1) << 48)));

    std::vector<uintptr_t> walked;
    bitmap.Walk([](const void* p, void* data)
                { static_cast<std::vector<uintptr_t>*>(data)->push_back(uintptr_t(p)); },
                &walked);
    EXPECT_EQ(walked.size(), std::size(addresses));

    bitmap.Remove(reinterpret_cast<void*>(base | (uintptr_t(1) << 32)));
    EXPECT_FALSE(bitmap.Contains(reinterpret_cast<void*>(base | (uintptr_t(1) << 32))));
    EXPECT_TRUE(bitmap.Contains(reinterpret_cast<void*>(base)));
    for (uintptr_t a : addresses)
        bitmap.Remove(reinterpret_cast<void*>(a));
    EXPECT_EQ(bitmap.GetBookKeepingBytes(), 0u); // every table released once empty
}

// Walks start at the last leaf parent found; once that table is released it must not be reached.
TEST(AddressBitmap, ReleasedTablesAreNeverReachedThroughTheCache)
{
    AddressBitmap bitmap;
    // 1 << 24 is 16 MiB: `a` lies in 0x5A000000 to 0x5AFFFFFF, and a + span, 0x5B000010, has the
    // same low 24 bits in the next span. Using the wrong parent would therefore give a false hit.
    const uintptr_t span = uintptr_t(1) << 24; // one leaf parent's reach
    const uintptr_t a = 0x5A000010;
    EXPECT_FALSE(bitmap.Remove(reinterpret_cast<void*>(a))); // nothing there yet
    ASSERT_TRUE(bitmap.Insert(reinterpret_cast<void*>(a)));
    EXPECT_FALSE(bitmap.Contains(reinterpret_cast<void*>(a + span))); // the next span is another parent
    EXPECT_FALSE(bitmap.Remove(reinterpret_cast<void*>(a + 16)));
    EXPECT_TRUE(bitmap.Remove(reinterpret_cast<void*>(a)));
    EXPECT_FALSE(bitmap.Remove(reinterpret_cast<void*>(a)));
    EXPECT_EQ(bitmap.GetBookKeepingBytes(), 0u);
    // The same span again: its tables are built anew, not taken from the released ones.
    EXPECT_FALSE(bitmap.Contains(reinterpret_cast<void*>(a)));
    ASSERT_TRUE(bitmap.Insert(reinterpret_cast<void*>(a + 32)));
    EXPECT_TRUE(bitmap.Contains(reinterpret_cast<void*>(a + 32)));
    // Both spans are live from here and the lookups switch between them. Removing a + 32 empties
    // the first span right after it was looked up, and the second must still be found.
    ASSERT_TRUE(bitmap.Insert(reinterpret_cast<void*>(a + span)));
    EXPECT_TRUE(bitmap.Contains(reinterpret_cast<void*>(a + 32)));
    EXPECT_TRUE(bitmap.Remove(reinterpret_cast<void*>(a + 32)));
    EXPECT_TRUE(bitmap.Contains(reinterpret_cast<void*>(a + span)));
    EXPECT_TRUE(bitmap.Remove(reinterpret_cast<void*>(a + span)));
    EXPECT_EQ(bitmap.GetBookKeepingBytes(), 0u);
}

TEST(ZeltaDefaultAllocator, OwnsExactlyItsLiveBlocks)
{
    ZeltaDefaultAllocator allocator("ALLOC_TEST");
    ZeltaDefaultAllocator other("ALLOC_OTHER");
    void* blocks[16];
    for (size_t i = 0; i < 16; ++i)
    {
        // i % 9 steps the alignment from 16 to 4096 and starts again at 16 for i = 9; the sizes
        // run from 1 to 1501 bytes.
        const size_t align = size_t(16) << (i % 9);
        blocks[i] = allocator.Allocate(i * 100 + 1, align);
        ASSERT_NE(blocks[i], nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(blocks[i]) % align, 0u);
        EXPECT_TRUE(allocator.ValidateIntegrity(blocks[i]));
    }
    for (void* p : blocks)
    {
        EXPECT_TRUE(allocator.Contains(p));
        EXPECT_FALSE(other.Contains(p));
        // Ownership goes by exact start address: in the larger blocks p + 16 lies inside the
        // block, yet it must not count as contained.
        EXPECT_FALSE(allocator.Contains(static_cast<char*>(p) + 16));
    }
    EXPECT_EQ(allocator.GetNumberOfAllocations(), 16u);
    size_t walked = 0;
    allocator.WalkAllocations(
        [](const void*, size_t, AllocationRootReference*, void* n) { ++*static_cast<size_t*>(n); }, &walked);
    EXPECT_EQ(walked, 16u);
    // A refused TryDeallocate must leave the block intact, since its real owner frees it next.
    EXPECT_FALSE(other.TryDeallocate(blocks[0]));
    for (void* p : blocks)
        EXPECT_TRUE(allocator.TryDeallocate(p));
    for (void* p : blocks)
        EXPECT_FALSE(allocator.Contains(p));
    EXPECT_EQ(allocator.GetNumberOfAllocations(), 0u);
    EXPECT_EQ(allocator.GetAllocatedMemorySize(), 0u);
    EXPECT_EQ(allocator.GetBookKeepingMemorySize(), 0u);
}

TEST(ZeltaDefaultAllocator, ReallocateKeepsContentsRootAndOwnership)
{
    ZeltaDefaultAllocator allocator("ALLOC_TEST");
    for (size_t align : {size_t(16), size_t(256)})
    {
        char* p = static_cast<char*>(allocator.Allocate(100, align));
        std::memset(p, 9, 100);
        *allocator.GetProfilerHeader(p) = reinterpret_cast<AllocationRootReference*>(0x1230);
        char* q = static_cast<char*>(allocator.Reallocate(p, 100000, align));
        ASSERT_NE(q, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(q) % align, 0u);
        EXPECT_EQ(q[99], 9);
        EXPECT_EQ(allocator.GetPtrSize(q), 100000u);
        // 0x1230 is just a recognisable value, compared here and not dereferenced; the root must
        // follow the block when it is reallocated.
        EXPECT_EQ(*allocator.GetProfilerHeader(q), reinterpret_cast<AllocationRootReference*>(0x1230));
        EXPECT_TRUE(allocator.Contains(q));
        // The old 100 bytes must be taken out of the total, which would otherwise be 100100.
        EXPECT_EQ(allocator.GetAllocatedMemorySize(), 100000u);
        allocator.Deallocate(q);
    }
    EXPECT_EQ(allocator.GetNumberOfAllocations(), 0u);
}
