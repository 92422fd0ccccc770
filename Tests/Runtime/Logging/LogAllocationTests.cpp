// The memory manager reports its own exhaustion through the logging system, so a message without
// stack traces must reach the console without a single heap allocation.
#include "Runtime/Logging/LogAssert.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>

#include "Runtime/Logging/ConsoleOutput.h"
#include "Runtime/Logging/StackTraceLogType.h"

#if defined(__SANITIZE_ADDRESS__)
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void*, size_t),
                                                         void (*freeHook)(const volatile void*));

namespace
{
std::atomic<bool> gCounting{false};
std::atomic<int> gAllocations{0};

void CountAllocation(const volatile void*, size_t)
{
    if (gCounting.load(std::memory_order_relaxed))
        gAllocations.fetch_add(1, std::memory_order_relaxed);
}
void IgnoreFree(const volatile void*) {}
} // namespace

TEST(LogAllocation, ConsolePathWithoutStackTracesAllocatesNothing)
{
    static const bool s_Installed =
        __sanitizer_install_malloc_and_free_hooks(CountAllocation, IgnoreFree) != 0;
    ASSERT_TRUE(s_Installed);

    // A stream over a fixed buffer, unbuffered: writing to it allocates nothing by itself.
    char buffer[1024] = {};
    FILE* console = fmemopen(buffer, sizeof(buffer), "w");
    ASSERT_NE(nullptr, console);
    setvbuf(console, nullptr, _IONBF, 0);
    SetConsoleFile(console);
    // Longer than any small-string buffer, so a copy of it would have to allocate.
    const char* message = "Could not allocate memory: System out of memory!";
    DebugStringToFile(message, 12, "Runtime/Allocator/MemoryManager", 1, kError); // first use sets up statics

    struct Case
    {
        int mode;
        StackTraceLogType stackTraceType;
    };
    const Case cases[] = {{kError, kStackTraceLogScriptOnly},
                          {kError, kStackTraceLogNone},
                          {kScriptingWarning, kStackTraceLogNone},
                          {kError, kStackTraceLogFull}};
    for (const Case& c : cases)
    {
        SetStackTraceLogType(c.stackTraceType);
        gAllocations = 0;
        gCounting = true;
        DebugStringToFile(message, 12, "Runtime/Allocator/MemoryManager", 1, c.mode);
        printf_console("%s\n", message);
        gCounting = false;
        EXPECT_EQ(0, gAllocations.load()) << "mode " << c.mode << " stack trace type " << c.stackTraceType;
    }
    SetStackTraceLogType(kStackTraceLogScriptOnly);
    SetConsoleFile(nullptr);
    std::fclose(console);
    EXPECT_NE(nullptr, std::strstr(buffer, "(Error: 12 Filename: Runtime/Allocator/MemoryManager Line: 1)"));
}
#endif
