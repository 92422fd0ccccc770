/*
 * Formats console lines and writes them to one shared stream, after a log entry handler has had
 * the chance to drop the line by returning false.
 */
#include "Runtime/Logging/ConsoleOutput.h"

#include <atomic>
#include <cstdarg>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogHandlers.h"

namespace
{
std::atomic<FILE*> gConsoleFile{nullptr};
}

void OpenConsole()
{
    FILE* expected = nullptr;
    // Swaps only while the pointer is null, so a stream set by SetConsoleFile stays in place.
    gConsoleFile.compare_exchange_strong(expected, stdout);
}

void SetConsoleFile(FILE* file)
{
    gConsoleFile.store(file);
}

FILE* GetConsoleFile()
{
    OpenConsole();
    return gConsoleFile.load();
}

void printf_consolev(LogType logType, const char* format, va_list arguments)
{
    if (LogEntryHandler handler = GetLogEntryHandler())
    {
        va_list copy;
        // The handler may consume its argument list, so it gets a copy and vfprintf can still read
        // the original.
        va_copy(copy, arguments);
        const bool print = handler(logType, format, copy);
        va_end(copy);
        if (!print)
            return;
    }
    // One call per line: the stream's own lock keeps lines from different threads whole.
    FILE* console = GetConsoleFile();
    std::vfprintf(console, format, arguments);
    std::fflush(console);
}

void printf_console(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    printf_consolev(kLogTypeDebug, format, arguments);
    va_end(arguments);
}
