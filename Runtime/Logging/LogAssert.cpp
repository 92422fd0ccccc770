#include "Runtime/Logging/LogAssert.h"

#include <cstdio>
#include <cstring>

#include "Runtime/Core/ZeltaStr.h"
#include "Runtime/Logging/LogHandlers.h"
#include "Runtime/Logging/StackTraceLogType.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Threads/ThreadSpecificValue.h"
#include "Runtime/Utilities/NeverDestroyed.h"

namespace
{
const char kNoStackTraceText[] = "Stacktrace is not supported on this platform.";

// What this thread is inside of: a listener or a preprocessor that logs must not recurse. A pthread
// key rather than thread_local: in a library that is loaded at run time, thread_local storage is
// allocated lazily, and logging must not allocate.
enum ReentrancyFlags
{
    kInsidePostprocessing = 1 << 0,
    kInsidePreprocessor = 1 << 1,
};

ThreadSpecificValue<int>& ReentrancyGuard()
{
    static NeverDestroyed<ThreadSpecificValue<int>> s_Guard;
    return s_Guard.Get();
}

const char* OrEmpty(const char* text)
{
    return text != nullptr ? text : "";
}

// The message as the console and the log-to-console callback see it: message, then "\n" and the
// stack trace whenever the record carries a stack-trace string (even an empty one).
struct MessageWithTrace
{
    const char* message;
    const char* separator;
    const char* trace;

    bool HasLineBreak() const
    {
        return *separator != '\0' || std::strchr(message, '\n') || std::strchr(trace, '\n');
    }
};

MessageWithTrace Combine(const char* message, const char* trace)
{
    if (trace == nullptr)
        return {message, "", ""};
    return {message, "\n", trace};
}

void PrintConsoleLine(LogType consoleType, const char* format, ...) __attribute__((format(printf, 2, 3)));
void PrintConsoleLine(LogType consoleType, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    printf_consolev(consoleType, format, arguments);
    va_end(arguments);
}

void PostprocessMessage(const char* message, const char* strippedStackTrace, const char* stackTrace,
                        int errorNumber, const char* file, int line, int mode, int instanceID, int identifier,
                        LogCallback callback, LogType logType)
{
    ThreadSpecificValue<int>& guard = ReentrancyGuard();
    const int outer = guard;
    if (outer & kInsidePostprocessing)
        return;
    guard = outer | kInsidePostprocessing;

    InvokeLogMessageCallbacks(message, OrEmpty(strippedStackTrace), logType, CurrentThread::IsMainThread());

    if (errorNumber != 0)
        InvokeCleanLogHandlers(logType, "%s (Error: %d)\n\n", message, errorNumber);
    else
        InvokeCleanLogHandlers(logType, "%s\n\n", message);

    const LogType consoleType = LogModeToConsoleType(mode);
    if (GetStackTraceLogType(logType) != kStackTraceLogNone || (mode & 0x300) != 0)
    {
        // Separate %s arguments instead of building the text: this path allocates nothing, since the
        // memory manager reports its own exhaustion through it.
        const MessageWithTrace full = Combine(message, stackTrace);
        const bool lineBreak = full.HasLineBreak();
        char errorText[32] = "";
        if (errorNumber != 0)
            std::snprintf(errorText, sizeof(errorText), "Error: %i ", errorNumber);
        PrintConsoleLine(consoleType, "%s%s%s %s(%sFilename: %s Line: %i)%s", full.message, full.separator,
                         full.trace, lineBreak ? "\n" : "", errorText, file, line, lineBreak ? "\n\n" : "\n");
    }
    else
    {
        PrintConsoleLine(consoleType, "%s\n", message);
    }

    if (LogToConsoleCallback toConsole = GetLogToConsoleCallback())
    {
        ZeltaStr text(message);
        if (strippedStackTrace != nullptr)
        {
            text += '\n';
            text += strippedStackTrace;
        }
        toConsole(text.c_str(), errorNumber, file, line, mode, instanceID, identifier, callback);
    }

    guard = outer;
}
} // namespace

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

LogType LogModeToConsoleType(int mode)
{
    if (mode & 0x404)
        return kLogTypeLog;
    if (mode & 0x280)
        return kLogTypeWarning;
    if (mode & 0x200002)
        return kLogTypeAssert;
    return kLogTypeError;
}

void DebugStringToFile(const DebugStringToFileData& data)
{
    const char* message = OrEmpty(data.message);
    const LogType logType = LogModeToLogType(data.mode);
    const char* strippedStackTrace = data.strippedStackTrace;
    const char* stackTrace = data.stackTrace;
    const char* file = OrEmpty(data.file);
    int line = data.line;

    // Empty engine strings hold no heap memory: only a preprocessor that fills them allocates.
    ZeltaStr scriptStrippedStackTrace;
    ZeltaStr scriptStackTrace;
    ZeltaStr scriptFile;
    if (data.mode & kDontExtractStacktrace)
    {
        strippedStackTrace = stackTrace = "";
    }
    else
    {
        switch (GetStackTraceLogType(logType))
        {
        case kStackTraceLogScriptOnly:
            // A message logged by the preprocessor itself (the scripting layer failing to build a
            // trace) is logged without a script trace instead of recursing without end.
            if (LogPreprocessor preprocessor = GetLogPreprocessor();
                preprocessor != nullptr && (ReentrancyGuard() & kInsidePreprocessor) == 0)
            {
                ThreadSpecificValue<int>& guard = ReentrancyGuard();
                const int outer = guard;
                guard = outer | kInsidePreprocessor;
                scriptStrippedStackTrace = OrEmpty(strippedStackTrace);
                scriptStackTrace = OrEmpty(stackTrace);
                scriptFile = file;
                preprocessor(message, scriptStrippedStackTrace, scriptStackTrace, data.errorNumber,
                             scriptFile, line, data.mode, data.instanceID);
                // Cleared again at once: the guard covers the preprocessor's own messages only, and
                // every later message on this thread must reach the preprocessor again.
                guard = outer;
                strippedStackTrace = scriptStrippedStackTrace.c_str();
                stackTrace = scriptStackTrace.c_str();
                file = scriptFile.c_str();
            }
            break;
        case kStackTraceLogFull:
            strippedStackTrace = stackTrace = kNoStackTraceText;
            break;
        default:
            strippedStackTrace = stackTrace = "";
            break;
        }
    }
    PostprocessMessage(message, strippedStackTrace, stackTrace, data.errorNumber, file, line, data.mode,
                       data.instanceID, data.identifier, data.callback, logType);
}

void DebugStringToFile(const char* message, int errorNumber, const char* file, int line, int mode,
                       int instanceID, int identifier, LogCallback callback)
{
    DebugStringToFileData data;
    data.message = message;
    data.errorNumber = errorNumber;
    data.file = file;
    data.line = line;
    data.mode = mode;
    data.instanceID = instanceID;
    data.identifier = identifier;
    data.callback = callback;
    DebugStringToFile(data);
}
