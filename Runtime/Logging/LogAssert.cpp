// BOOTSTRAP: prints messages plainly so that the other core services link and test while the real
// logging system is written. Its owner replaces this file.
#include "Runtime/Logging/LogAssert.h"

#include <cstdarg>
#include <cstdio>

LogType LogModeToLogType(int mode)
{
    if (mode & 0x20000)
        return kLogTypeException;
    if (mode & 0x102951)
        return kLogTypeError;
    if (mode & 0x200002)
        return kLogTypeAssert;
    if (mode & 0x1280)
        return kLogTypeWarning;
    return kLogTypeLog;
}

void DebugStringToFile(const char* message, int, const char* file, int line, int, int, int, LogCallback)
{
    std::printf("%s (%s:%d)\n", message, file, line);
    std::fflush(stdout);
}

void printf_console(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(stdout, format, arguments);
    va_end(arguments);
    std::fflush(stdout);
}
