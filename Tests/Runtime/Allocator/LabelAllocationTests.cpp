// Every label's route through the manager: alignment, zero-size requests, reallocation and freeing.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Allocator/MemoryManager.h"

namespace
{
// The list mixes persistent labels with the temporary ones, because both kinds must give the same
// guarantees to callers.
const MemLabelId kRoutedLabels[] = {kMemDefault,      kMemBaseObject,   kMemTexture,
                                    kMemProfiler,     kMemNewDelete,    kMemTempAlloc,
                                    kMemTempJobAlloc, kMemTempOverflow, kMemString};

void Fill(void* p, size_t size, unsigned char seed)
{
    unsigned char* bytes = static_cast<unsigned char*>(p);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<unsigned char>(seed + i);
}

bool Check(const void* p, size_t size, unsigned char seed)
{
    const unsigned char* bytes = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < size; ++i)
    {
        if (bytes[i] != static_cast<unsigned char>(seed + i))
            return false;
    }
    return true;
}
} // namespace

// Every combination of label, alignment from 16 to 4096 and size is allocated, filled, grown to
// three times its size and freed. Each block is released before the next is made.
TEST(LabelAllocation, EveryLabelHonoursAlignmentAndKeepsContentsAcrossReallocate)
{
    // Gives this thread its temporary stack before kMemTempAlloc is used.
    GetMemoryManager().ThreadInitialize(MemoryManager::kMainThreadTempAllocatorSize);
    const size_t sizes[] = {0, 1, 24, 5000};
    for (const MemLabelId& label : kRoutedLabels)
    {
        for (size_t align = 16; align <= 4096; align *= 2)
        {
            for (size_t size : sizes)
            {
                SCOPED_TRACE(testing::Message()
                             << GetMemcatName(label.identifier) << " align " << align << " size " << size);
                void* p = malloc_internal(size, align, label, kAllocateOptionNone, __FILE__, __LINE__);
                ASSERT_NE(p, nullptr);
                EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % align, 0u);
                // A zero-size request must still yield one writable byte, so size 0 is tested as 1
                // byte grown to 3, while 5000 grows to 15000.
                const size_t used = size == 0 ? 1 : size;
                Fill(p, used, 7);
                void* q =
                    realloc_internal(p, used * 3, align, label, kAllocateOptionNone, __FILE__, __LINE__);
                ASSERT_NE(q, nullptr);
                EXPECT_EQ(reinterpret_cast<uintptr_t>(q) % align, 0u);
                // Only the old length is compared, since the bytes added by the growth have no
                // defined contents.
                EXPECT_TRUE(Check(q, used, 7));
                free_alloc_internal(q, label);
            }
        }
    }
}

// Both blocks are alive at once, which is what makes the comparison of their addresses meaningful:
// a shared placeholder for empty requests would fail it.
TEST(LabelAllocation, ZeroSizeRequestsAreDistinctAlignedBlocks)
{
    void* a = ZELTA_MALLOC(kMemDefault, 0);
    void* b = ZELTA_MALLOC(kMemDefault, 0);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 16, 0u);
    ZELTA_FREE(kMemDefault, a);
    ZELTA_FREE(kMemDefault, b);
}

TEST(LabelAllocation, LabelsReachTheirAllocators)
{
    MemoryManager& manager = GetMemoryManager();
    struct Case
    {
        MemLabelId label;
        const char* allocator;
    };
    // Several labels may share one allocator: kMemString and kMemTempOverflow both end at
    // ALLOC_DEFAULT, and kMemTexture and kMemVertexData at ALLOC_GFX.
    const Case cases[] = {{kMemDefault, "ALLOC_DEFAULT"},       {kMemTempJobAlloc, "ALLOC_TEMP_JOB"},
                          {kMemBaseObject, "ALLOC_GAMEOBJECT"}, {kMemTexture, "ALLOC_GFX"},
                          {kMemVertexData, "ALLOC_GFX"},        {kMemMemoryProfiler, "ALLOC_PROFILER"},
                          {kMemString, "ALLOC_DEFAULT"},        {kMemTempOverflow, "ALLOC_DEFAULT"}};
    for (const Case& c : cases)
    {
        BaseAllocator* allocator = manager.GetAllocator(c.label);
        ASSERT_NE(allocator, nullptr) << c.allocator;
        EXPECT_STREQ(allocator->GetName(), c.allocator);
        void* p = ZELTA_MALLOC(c.label, 64);
        // The lookup by address must agree with the lookup by label, because a free may have to
        // find the owner from the pointer alone.
        EXPECT_EQ(manager.GetAllocatorContainingPtr(p), allocator) << c.allocator;
        ZELTA_FREE(c.label, p);
    }
    // Index 0 is the default allocator. kMaxAllocators is one past the built-in indices and gets
    // the generic name.
    EXPECT_STREQ(manager.GetAllocatorName(0), "ALLOC_DEFAULT");
    EXPECT_STREQ(manager.GetAllocatorName(MemoryManager::kMaxAllocators), "Custom");
}

TEST(LabelAllocation, FreeingWithAnotherLabelFindsTheOwner)
{
    void* p = ZELTA_MALLOC(kMemTexture, 100);
    ZELTA_FREE(kMemDefault, p);
    // The freed pointer is only looked up, never read. Null means that no allocator claims it any
    // more, so the block did leave its real owner.
    EXPECT_EQ(GetMemoryManager().GetAllocatorContainingPtr(p), nullptr);
}

TEST(LabelAllocation, CallocZeroesAndRejectsWrappingCounts)
{
    unsigned char* p = static_cast<unsigned char*>(ZELTA_CALLOC(kMemDefault, 100, 3));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 300; ++i)
        ASSERT_EQ(p[i], 0);
    ZELTA_FREE(kMemDefault, p);
    // count * size wraps to a small number: a block that size would be overrun by the caller.
    EXPECT_EQ(calloc_internal(SIZE_MAX / 2, 4, 16, kMemDefault, kAllocateOptionReturnNullIfOutOfMemory,
                              __FILE__, __LINE__),
              nullptr);
}

TEST(LabelAllocation, OversizedRequestsAreRefusedAgainstTheFullAddressWidth)
{
    // Sizes that would pass a 32-bit check but wrap a 64-bit size with the alignment slack.
    const size_t sizes[] = {SIZE_MAX, SIZE_MAX - 16, SIZE_MAX - 65536};
    // Adding 16 bytes of slack to SIZE_MAX gives 15, so a check made after the addition would
    // accept the request.
    for (size_t size : sizes)
    {
        EXPECT_EQ(malloc_internal(size, 16, kMemDefault, kAllocateOptionReturnNullIfOutOfMemory, __FILE__,
                                  __LINE__),
                  nullptr);
        void* p = ZELTA_MALLOC(kMemDefault, 16);
        EXPECT_EQ(realloc_internal(p, size, 16, kMemDefault, kAllocateOptionReturnNullIfOutOfMemory, __FILE__,
                                   __LINE__),
                  nullptr);
        // A refused reallocation leaves the old block alive and still owned by the caller, who has
        // to free it.
        ZELTA_FREE(kMemDefault, p);
    }
}
