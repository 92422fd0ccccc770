// The exhaustion report is logged while memory is exhausted: with a log preprocessor installed (the
// scripting layer's, which builds its trace in engine strings) logging it must still allocate nothing.
#include "Runtime/Allocator/MemoryManager.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <atomic>
#include <cstdio>
#include <cstring>

#include "Runtime/Core/ZeltaStr.h"
#include "Runtime/Logging/ConsoleOutput.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogHandlers.h"
#include "Runtime/Logging/StackTraceLogType.h"

namespace
{
pthread_t gCountedThread;
std::atomic<int> gAllocations{0};
int gPreprocessorCalls = 0;

void CountAllocation(const char*, const void*, size_t, size_t, const char*, int)
{
    if (pthread_equal(pthread_self(), gCountedThread))
        gAllocations.fetch_add(1, std::memory_order_relaxed);
}

// Longer than any small-string buffer: filling the strings allocates.
void AllocatingPreprocessor(const char*, ZeltaStr& stripped, ZeltaStr& full, int, ZeltaStr& file, int&, int,
                            int)
{
    ++gPreprocessorCalls;
    stripped = "at Game.Update () [0x00000] in Assets/Scripts/Game.cs:42";
    full = "at Game.Update () [0x00000] in Assets/Scripts/Game.cs:42\nat Game.Tick ()";
    file = "Assets/Scripts/Game.cs";
}
} // namespace

TEST(OutOfMemoryReport, IsLoggedWithoutAllocatingWhileAPreprocessorIsInstalled)
{
    char buffer[4096] = {};
    FILE* console = fmemopen(buffer, sizeof(buffer), "w");
    ASSERT_NE(nullptr, console);
    setvbuf(console, nullptr, _IONBF, 0);
    SetConsoleFile(console);
    SetStackTraceLogType(kStackTraceLogScriptOnly);
    RegisterLogPreprocessor(AllocatingPreprocessor);
    MemoryManager& manager = GetMemoryManager();
    gCountedThread = pthread_self();
    ASSERT_TRUE(manager.RegisterAllocationLogCallback(CountAllocation));
    gPreprocessorCalls = 0;

    // The measure sees allocations: an ordinary error goes through the preprocessor, which allocates.
    gAllocations = 0;
    manager.StartLoggingAllocations(0);
    DebugStringToFile("an ordinary error", 0, "Runtime/Test", 1, kError);
    manager.StopLoggingAllocations();
    EXPECT_EQ(1, gPreprocessorCalls);
    EXPECT_GT(gAllocations.load(), 0);

    const char* report = "Could not allocate memory: System out of memory!\nTrying to allocate: 100B with 16 "
                         "alignment. MemoryLabel: Custom\n";
    gAllocations = 0;
    manager.StartLoggingAllocations(0);
    MemoryManager::LogOutOfMemoryReport(report, "Runtime/Test", 77);
    manager.StopLoggingAllocations();
    EXPECT_EQ(0, gAllocations.load());
    EXPECT_EQ(1, gPreprocessorCalls) << "the report went through the preprocessor";

    manager.UnregisterAllocationLogCallback(CountAllocation);
    RegisterLogPreprocessor(nullptr);
    SetConsoleFile(nullptr);
    std::fclose(console);
    EXPECT_NE(nullptr, std::strstr(buffer, "MemoryLabel: Custom\n\n \n(Filename: Runtime/Test Line: 77)"))
        << buffer;
}
