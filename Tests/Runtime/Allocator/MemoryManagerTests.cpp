/*
 * Drives the one shared memory manager through its statistics, custom allocators, logging,
 * temporary stack size, allocation roots and out-of-memory report. Because that manager outlives
 * each test, label figures are mostly compared with a reading taken at the start rather than with
 * fixed totals. For the same reason, tests that register allocators or callbacks, or change the
 * stack size, undo this before they return; a leftover would point at a dead local or alter later
 * tests.
 */
#include "Runtime/Allocator/MemoryManager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Runtime/Allocator/AllocationRoots.h"
#include "Runtime/Allocator/ZeltaDefaultAllocator.h"
#include "Runtime/Core/ZeltaStr.h"

TEST(MemoryManager, StatisticsFollowEachLabel)
{
    MemoryManager& manager = GetMemoryManager();
    const size_t bytes = manager.GetAllocatedMemory(kMemAnimation);
    const size_t count = manager.GetAllocCount(kMemAnimation);
    const size_t otherBytes = manager.GetAllocatedMemory(kMemAudio);
    void* a = ZELTA_MALLOC(kMemAnimation, 1000);
    void* b = ZELTA_MALLOC(kMemAnimation, 3000000);
    // The figures count requested bytes without overhead: 1000 + 3000000 = 3001000.
    EXPECT_EQ(manager.GetAllocatedMemory(kMemAnimation), bytes + 3001000);
    EXPECT_EQ(manager.GetAllocCount(kMemAnimation), count + 2);
    // The largest allocation is a running maximum, and earlier use of the label may have set a
    // higher one, so only a lower bound can be checked.
    EXPECT_GE(manager.GetLargestAlloc(kMemAnimation), 3000000u);
    EXPECT_EQ(manager.GetAllocatedMemory(kMemAudio), otherBytes);
    b = ZELTA_REALLOC(kMemAnimation, b, 10);
    // Shrinking b replaces its 3000000 bytes by 10, leaving 1000 + 10. The count stays, as it is
    // still one block.
    EXPECT_EQ(manager.GetAllocatedMemory(kMemAnimation), bytes + 1010);
    EXPECT_EQ(manager.GetAllocCount(kMemAnimation), count + 2);
    ZELTA_FREE(kMemAnimation, a);
    ZELTA_FREE(kMemAnimation, b);
    EXPECT_EQ(manager.GetAllocatedMemory(kMemAnimation), bytes);
    EXPECT_EQ(manager.GetAllocCount(kMemAnimation), count);
}

TEST(MemoryManager, TemporaryLabelsAreNotRecorded)
{
    MemoryManager& manager = GetMemoryManager();
    for (const MemLabelId& label : {kMemTempAlloc, kMemTempJobAlloc, kMemTempOverflow})
    {
        void* p = ZELTA_MALLOC(label, 256);
        // Compared with zero itself, not with an earlier reading: these labels must never have
        // been counted, whatever ran before.
        EXPECT_EQ(manager.GetAllocCount(label), 0u);
        ZELTA_FREE(label, p);
    }
}

TEST(MemoryManager, EngineStringsAndContainersUseTheirLabels)
{
    MemoryManager& manager = GetMemoryManager();
    const size_t before = manager.GetAllocatedMemory(kMemString);
    {
        // The text is long enough to need heap memory, and 500 characters plus a terminator take
        // more than 500 bytes. The inner scope destroys it before the last reading.
        ZeltaStr text(500, 'x');
        EXPECT_GT(manager.GetAllocatedMemory(kMemString), before + 500);
    }
    EXPECT_EQ(manager.GetAllocatedMemory(kMemString), before);
}

TEST(MemoryManager, GlobalNewIsLabelledExactlyWhenReplaced)
{
    MemoryManager& manager = GetMemoryManager();
    const size_t count = manager.GetAllocCount(kMemNewDelete);
    const size_t bytes = manager.GetAllocatedMemory(kMemNewDelete);
    // The volatile pointer keeps the compiler from removing the unused new and delete as a pair,
    // which the language allows.
    char* volatile block = new char[1000];
    EXPECT_EQ(manager.GetAllocCount(kMemNewDelete) - count, IsGlobalNewDeleteReplaced() ? 1u : 0u);
    EXPECT_EQ(manager.GetAllocatedMemory(kMemNewDelete) - bytes, IsGlobalNewDeleteReplaced() ? 1000u : 0u);
    delete[] block;
    EXPECT_EQ(manager.GetAllocCount(kMemNewDelete), count);
}

TEST(MemoryManager, CustomLabelsResolveUntilRemovedAndSlotsAreReused)
{
    MemoryManager& manager = GetMemoryManager();
    // The manager is given plain pointers to these locals, so each must be removed again before
    // the test ends.
    ZeltaDefaultAllocator first("CustomFirst");
    ZeltaDefaultAllocator second("CustomSecond");
    const MemLabelId label = manager.AddCustomAllocator(&first);
    ASSERT_GE(label.identifier, kMemFirstCustomLabelId);
    EXPECT_EQ(manager.GetCustomAllocator(label), &first);
    EXPECT_EQ(manager.GetAllocator(label), &first);
    EXPECT_STREQ(GetMemcatName(label.identifier), "Custom");
    void* p = malloc_internal(64, 16, label, kAllocateOptionNone, __FILE__, __LINE__);
    EXPECT_TRUE(first.Contains(p));
    EXPECT_EQ(manager.GetAllocatorContainingPtr(p), &first);
    free_alloc_internal(p, label);
    EXPECT_EQ(first.GetNumberOfAllocations(), 0u);

    manager.RemoveCustomAllocator(label);
    manager.RemoveCustomAllocator(label); // twice must not free the slot twice
    EXPECT_EQ(manager.GetCustomAllocator(label), nullptr);
    // A removed label may fail: null, not another allocator's memory.
    EXPECT_EQ(malloc_internal(64, 16, label, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__),
              nullptr);

    const MemLabelId reused = manager.AddCustomAllocator(&second);
    // The freed slot is handed out again, so a stale copy of the old label now resolves to the
    // second allocator.
    EXPECT_EQ(reused.identifier, label.identifier);
    const MemLabelId next = manager.AddCustomAllocator(&first);
    // If the double removal had released the slot twice, this registration would receive the same
    // identifier as the one before it.
    EXPECT_NE(next.identifier, reused.identifier);
    EXPECT_EQ(manager.GetCustomAllocator(reused), &second);
    manager.RemoveCustomAllocator(next);
    manager.RemoveCustomAllocator(reused);
}

namespace
{
struct LoggedCall
{
    std::string operation;
    const void* p;
    size_t size;
    int line;
};
LoggedCall gLogged[8];
int gLoggedCount = 0;
const void* gWatched = nullptr;

// Keeps at most eight calls and drops the rest. While gWatched is null any pointer is accepted;
// afterwards only calls for that block are recorded.
void RecordLog(const char* operation, const void* p, size_t size, size_t, const char*, int line)
{
    if (gLoggedCount < 8 && (gWatched == nullptr || p == gWatched))
        gLogged[gLoggedCount++] = {operation, p, size, line};
}
} // namespace

TEST(MemoryManager, AllocationLoggingCallsTheCallbacksAboveTheThreshold)
{
    MemoryManager& manager = GetMemoryManager();
    ASSERT_TRUE(manager.RegisterAllocationLogCallback(&RecordLog));
    ASSERT_TRUE(manager.RegisterDeallocationLogCallback(&RecordLog));
    // The console loggers are taken off while the test records and put back at its end.
    manager.UnregisterAllocationLogCallback(&MemoryManager::ConsoleAllocationLogger);
    manager.UnregisterDeallocationLogCallback(&MemoryManager::ConsoleDeallocationLogger);
    gLoggedCount = 0;
    // The threshold is 1048576 bytes: the block of 2097152 is logged, the one of 100 is not.
    manager.StartLoggingAllocations(1 << 20);
    const int line = __LINE__ + 1;
    void* big = malloc_internal(2 << 20, 16, kMemUtility, kAllocateOptionNone, __FILE__, line);
    // The address is known only after the allocation, so the filter starts here. It keeps frees of
    // other blocks out of the record.
    gWatched = big;
    void* small = ZELTA_MALLOC(kMemUtility, 100);
    ZELTA_FREE(kMemUtility, small);
    ZELTA_FREE(kMemUtility, big);
    manager.StopLoggingAllocations();
    gWatched = nullptr;
    manager.UnregisterAllocationLogCallback(&RecordLog);
    manager.UnregisterDeallocationLogCallback(&RecordLog);
    manager.RegisterAllocationLogCallback(&MemoryManager::ConsoleAllocationLogger);
    manager.RegisterDeallocationLogCallback(&MemoryManager::ConsoleDeallocationLogger);

    ASSERT_GE(gLoggedCount, 1);
    EXPECT_EQ(gLogged[0].operation, "Allocate");
    EXPECT_EQ(gLogged[0].size, size_t(2 << 20));
    EXPECT_EQ(gLogged[0].line, line);
    ASSERT_EQ(gLoggedCount, 2); // the small block stays below the threshold
    EXPECT_EQ(gLogged[1].operation, "Deallocate");
    EXPECT_EQ(gLogged[1].p, big);
}

TEST(MemoryManager, ConsoleLoggersPrintTheEngineTexts)
{
    testing::internal::CaptureStdout();
    // The third argument is the size of the block and the fourth the running total: 3 * 1024 *
    // 1024 prints as 3.00MB (3145728). With a null file name, as in the second call, the location
    // is left out.
    MemoryManager::ConsoleAllocationLogger("Allocate", reinterpret_cast<void*>(0x1000), 42, 3 * 1024 * 1024,
                                           "Runtime/Foo", 12);
    MemoryManager::ConsoleDeallocationLogger("Deallocate", reinterpret_cast<void*>(0x1000), 42, 1024 * 1024,
                                             nullptr, 0);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "Allocate (0x1000):          42\tTotal: 3.00MB (3145728) in Runtime/Foo:12\n"
                   "Deallocate (0x1000):          42\tTotal: 1.00MB (1048576)\n");
}

TEST(MemoryManager, TempAllocatorRequestedSizeBelowOneMebibyteIsRefused)
{
    MemoryManager& manager = GetMemoryManager();
    manager.ThreadInitialize(MemoryManager::kMainThreadTempAllocatorSize);
    const size_t size = manager.GetTempAllocatorSize();
    ASSERT_GT(size, 0u);
    EXPECT_FALSE(manager.SetTempAllocatorRequestedSize(1024 * 1024 - 1));
    // A new size takes effect only at frame maintenance, so this call proves that the refused
    // request left nothing pending.
    manager.ThreadTempAllocFrameMaintenance();
    EXPECT_EQ(manager.GetTempAllocatorSize(), size);
    EXPECT_TRUE(manager.SetTempAllocatorRequestedSize(2 * 1024 * 1024));
    manager.ThreadTempAllocFrameMaintenance();
    EXPECT_EQ(manager.GetTempAllocatorSize(), size_t(2 * 1024 * 1024));
    // Puts the original size back for later tests; this too needs a maintenance call.
    EXPECT_TRUE(manager.SetTempAllocatorRequestedSize(size));
    manager.ThreadTempAllocFrameMaintenance();
    EXPECT_EQ(manager.GetTempAllocatorSize(), size);
}

TEST(MemoryManager, AllocationRootsAreRecordedInTheHeader)
{
    struct Owner
    {
        // The child is allocated while its owner is being constructed as a root, which is how it
        // gets that root without naming it.
        Owner() : child(ZELTA_MALLOC(kMemUtility, 32)) {}
        void* child;
    };
    Owner* owner = ZELTA_NEW_AS_ROOT(Owner, kMemUtility, "Test", "Owner")();
    // The owner stays the current root after construction. Without this pop, later allocations
    // would be attributed to it.
    pop_allocation_root();
    EXPECT_EQ(get_current_allocation_root_reference_internal(), nullptr);
    AllocationRootReference* root = get_root_reference(owner, kMemUtility);
    // A root is identified by its own address, so the owner is its own root.
    EXPECT_EQ(root, reinterpret_cast<AllocationRootReference*>(owner));
    EXPECT_EQ(get_root_reference(owner->child, kMemUtility), root);
    // Reallocation moves the block but keeps its owner.
    owner->child = ZELTA_REALLOC(kMemUtility, owner->child, 100000);
    EXPECT_EQ(get_root_reference(owner->child, kMemUtility), root);
    transfer_ownership(owner->child, kMemUtility, nullptr);
    EXPECT_EQ(get_root_reference(owner->child, kMemUtility), nullptr);
    // Owner has no destructor that frees the child, so this must come before the owner is deleted.
    ZELTA_FREE(kMemUtility, owner->child);
    ZELTA_DELETE(owner, kMemUtility);
}

namespace
{
// Always out of memory.
class ExhaustedAllocator : public ZeltaDefaultAllocator
{
public:
    ExhaustedAllocator() : ZeltaDefaultAllocator("ALLOC_EXHAUSTED") {}
    void* Allocate(size_t, size_t) override { return nullptr; }
};
} // namespace

TEST(MemoryManager, ExhaustionReportFitsItsBuffersWithoutAllocating)
{
    MemoryManager& manager = GetMemoryManager();
    char buffer[32 * 1024];
    const size_t length = manager.FormatOutOfMemoryReport(buffer, sizeof(buffer), true, 1234, 64, kMemTexture,
                                                          "Runtime/Foo", 9);
    const std::string report(buffer, length);
    // Searching backwards from position 0 can only match at the start, so this tests for a prefix.
    EXPECT_EQ(
        report.rfind("Could not allocate memory: System out of memory!\nTrying to allocate: 1234B with 64 "
                     "alignment. MemoryLabel: Texture\nAllocation happend at: Line:9 in Runtime/Foo\n"
                     "Memory overview\n\n[ ALLOC_DEFAULT ] used: ",
                     0),
        0u);
    EXPECT_NE(report.find("[ ALLOC_GFX ] used: "), std::string::npos);
    // Too small for the first text: only the short form.
    char tiny[80];
    // The short text takes 49 characters and fits into 80; with the request details added it would
    // not.
    const size_t tinyLength =
        manager.FormatOutOfMemoryReport(tiny, sizeof(tiny), false, 1, 16, kMemTexture, "Runtime/Foo", 9);
    EXPECT_EQ(std::string(tiny, tinyLength), "Could not allocate memory: System out of memory!\n");
    // Room for the first text but not the overview lines: whole lines only.
    char medium[200];
    const size_t mediumLength =
        manager.FormatOutOfMemoryReport(medium, sizeof(medium), true, 1, 16, kMemTexture, "Runtime/Foo", 9);
    // The returned length excludes the terminator, and the newline before it shows that no line
    // was cut in half.
    EXPECT_EQ(medium[mediumLength], '\0');
    EXPECT_EQ(medium[mediumLength - 1], '\n');
}

TEST(MemoryManagerDeathTest, ARequestThatMayNotFailReportsAndAborts)
{
    // In this style the death test's child starts the program afresh and runs the test up to the
    // fatal statement, instead of only forking a process that may have other threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ExhaustedAllocator exhausted;
    const MemLabelId label = GetMemoryManager().AddCustomAllocator(&exhausted);
    // May fail: null, quietly.
    EXPECT_EQ(malloc_internal(100, 16, label, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__),
              nullptr);
    // May not fail: the report, then the process stops instead of handing back null.
    EXPECT_DEATH(
        malloc_internal(100, 16, label, kAllocateOptionNone, "Runtime/Test", 77),
        "Could not allocate memory: System out of memory!\nTrying to allocate: 100B with 16 alignment. "
        "MemoryLabel: Custom\nAllocation happend at: Line:77 in Runtime/Test\nMemory overview");
    // The default allocator is not exhausted here; the size alone makes the request impossible,
    // and it must end in the same report.
    EXPECT_DEATH(malloc_internal(SIZE_MAX, 16, kMemDefault, kAllocateOptionNone, "Runtime/Test", 78),
                 "Could not allocate memory");
    // The allocator is a local, so its label must go before it is destroyed.
    GetMemoryManager().RemoveCustomAllocator(label);
}
