// The exhaustion report. It runs when memory is gone, so it allocates nothing: the text is built in
// a static 32 KiB buffer, or in 512 bytes of stack when that buffer is already in use (a second
// thread, or a report raised while reporting).
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
constexpr size_t kReportBufferSize = 32 * 1024;
constexpr size_t kStackReportSize = 512;
char gReportBuffer[kReportBufferSize];
std::atomic<bool> gReportBufferInUse{false};
thread_local bool t_Reporting = false;
const char kShortReport[] = "Could not allocate memory: System out of memory!\n";

void WriteToStandardError(const char* text, size_t length)
{
    while (length != 0)
    {
        const ssize_t written = write(STDERR_FILENO, text, length);
        if (written <= 0)
            return;
        text += written;
        length -= size_t(written);
    }
}
} // namespace

size_t MemoryManager::FormatOutOfMemoryReport(char* buffer, size_t capacity, bool withOverview, size_t size,
                                              size_t align, MemLabelRef label, const char* file,
                                              int line) const
{
    int length =
        std::snprintf(buffer, capacity,
                      "Could not allocate memory: System out of memory!\nTrying to allocate: %zuB with %d "
                      "alignment. MemoryLabel: %s\nAllocation happend at: Line:%d in %s\n",
                      size, int(align), GetMemcatName(label), line, file != nullptr ? file : "");
    if (length < 0 || size_t(length) >= capacity)
    {
        length = std::snprintf(buffer, capacity, "%s", kShortReport);
        return length < 0 ? 0 : (size_t(length) < capacity ? size_t(length) : capacity - 1);
    }
    size_t used = size_t(length);
    if (!withOverview)
        return used;
    int added = std::snprintf(buffer + used, capacity - used, "Memory overview\n\n");
    if (added < 0 || size_t(added) >= capacity - used)
    {
        buffer[used] = '\0';
        return used;
    }
    used += size_t(added);
    for (int i = 0; i < GetAllocatorCount(); ++i)
    {
        const BaseAllocator* allocator = GetAllocatorAtIndex(i);
        added = std::snprintf(buffer + used, capacity - used,
                              "[ %s ] used: %zuB | peak: %zuB | reserved: %zuB \n", allocator->GetName(),
                              allocator->GetAllocatedMemorySize(), allocator->GetPeakAllocatedMemorySize(),
                              allocator->GetReservedMemorySize());
        if (added < 0 || size_t(added) >= capacity - used)
        {
            buffer[used] = '\0'; // only whole lines
            break;
        }
        used += size_t(added);
    }
    return used;
}

void MemoryManager::OutOfMemory(size_t size, size_t align, MemLabelRef label, const char* file, int line)
{
    if (t_Reporting)
    {
        // The logger ran out of memory while reporting: say the essential and stop.
        WriteToStandardError(kShortReport, sizeof(kShortReport) - 1);
        std::abort();
    }
    t_Reporting = true;
    char stackBuffer[kStackReportSize];
    const bool useStatic = !gReportBufferInUse.exchange(true, std::memory_order_acquire);
    char* buffer = useStatic ? gReportBuffer : stackBuffer;
    const size_t capacity = useStatic ? kReportBufferSize : kStackReportSize;
    const size_t length =
        FormatOutOfMemoryReport(buffer, capacity, useStatic, size, align, label, file, line);
    // Standard error first: it is unbuffered and survives whatever the logger does next.
    WriteToStandardError(buffer, length);
    LogOutOfMemoryReport(buffer, file, line);
    std::abort();
}

void MemoryManager::LogOutOfMemoryReport(const char* report, const char* file, int line)
{
    printf_console("%s", report);
    // Without stack-trace extraction: a log preprocessor (the scripting layer's) builds its trace in
    // engine strings, and allocating here would re-enter the exhaustion that is being reported.
    DebugStringToFile(report, 0, file != nullptr ? file : "", line, kError | kFatal | kDontExtractStacktrace);
}
