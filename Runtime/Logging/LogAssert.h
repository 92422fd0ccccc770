#pragma once
// Every engine message goes through DebugStringToFile, which classifies it by its mode bits, offers
// it to the listeners and prints it to the console. Use the macros below in engine code.
#include <cstdarg>

#include "Runtime/Logging/SourceFile.h"

// Mode bits of a message. LogModeToLogType turns a mode into a LogType.
enum LogMessageFlags
{
    kError = 1 << 0,
    kAssert = 1 << 1,
    kLog = 1 << 2,
    kFatal = 1 << 4,
    kAssetImportError = 1 << 6,
    kAssetImportWarning = 1 << 7,
    kScriptingError = 1 << 8,
    kScriptingWarning = 1 << 9,
    kScriptingLog = 1 << 10,
    kScriptCompileError = 1 << 11,
    kScriptCompileWarning = 1 << 12,
    kStickyError = 1 << 13,
    kMayIgnoreLineNumber = 1 << 14,
    kReportBug = 1 << 15,
    kDisplayPreviousErrorInStatusBar = 1 << 16,
    kScriptingException = 1 << 17,
    kDontExtractStacktrace = 1 << 18,
    kShouldClearOnPlay = 1 << 19,
    kGraphCompileError = 1 << 20,
    kScriptingAssertion = 1 << 21,
};

enum LogType
{
    kLogTypeError = 0,
    kLogTypeAssert = 1,
    kLogTypeWarning = 2,
    kLogTypeLog = 3,
    kLogTypeException = 4,
    kLogTypeDebug = 5, // plain console output (printf_console)
    kLogTypeCount = 6,
};

typedef void (*LogCallback)(const char* message);

// One message. The texts are borrowed for the duration of the call. A null stack trace means the
// record carries none: the console then adds no line break after the message.
struct DebugStringToFileData
{
    const char* message = "";
    const char* strippedStackTrace = ""; // as shown to listeners
    const char* stackTrace = "";         // printed with the message
    int errorNumber = 0;                 // 0, or a code shown as "Error: %i "
    const char* file = "";               // engine source path, such as "Runtime/Graphics/Transform"
    int line = 0;
    int mode = 0; // LogMessageFlags
    int instanceID = 0;
    int identifier = 0;
    LogCallback callback = nullptr;
};

LogType LogModeToLogType(int mode);

// The log type under which the console line of a mode is offered to the log entry handler.
LogType LogModeToConsoleType(int mode);

void DebugStringToFile(const DebugStringToFileData& data);
void DebugStringToFile(const char* message, int errorNumber, const char* file, int line, int mode,
                       int instanceID = 0, int identifier = 0, LogCallback callback = nullptr);

// Engine strings and other string types forward to the const char* form.
template <class String>
inline auto DebugStringToFile(const String& message, int errorNumber, const char* file, int line, int mode,
                              int instanceID = 0, int identifier = 0, LogCallback callback = nullptr)
    -> decltype(message.c_str(), void())
{
    DebugStringToFile(message.c_str(), errorNumber, file, line, mode, instanceID, identifier, callback);
}

// A plain console line (log type 5).
void printf_console(const char* format, ...) __attribute__((format(printf, 1, 2)));
// A console line of the given type; the log entry handler may suppress it.
void printf_consolev(LogType logType, const char* format, va_list arguments);

// Logs a message only the first time its text is seen with that mode, until the state is cleared.
void LogRepeatingStringWithFlags(const char* message, int mode, int instanceID = 0);
void ClearRepeatingLogMessageState();

#define ZELTA_LOG_MESSAGE(message, mode, instanceID)                                                         \
    DebugStringToFile(message, 0, ZELTA_SOURCE_FILE, __LINE__, mode, instanceID)

#define ErrorString(message) ZELTA_LOG_MESSAGE(message, kError, 0)
#define ErrorStringObjectID(message, instanceID) ZELTA_LOG_MESSAGE(message, kError, instanceID)
#define WarningString(message) ZELTA_LOG_MESSAGE(message, kScriptingWarning, 0)
#define WarningStringObjectID(message, instanceID) ZELTA_LOG_MESSAGE(message, kScriptingWarning, instanceID)
#define LogString(message) ZELTA_LOG_MESSAGE(message, kLog, 0)
#define LogStringObjectID(message, instanceID) ZELTA_LOG_MESSAGE(message, kLog, instanceID)
#define AssertString(message) ZELTA_LOG_MESSAGE(message, kAssert, 0)
#define FatalErrorString(message) ZELTA_LOG_MESSAGE(message, kError | kFatal, 0)

// A broken internal contract: reported like the platform's assertion hook, execution continues.
#define Assert(condition)                                                                                    \
    do                                                                                                       \
    {                                                                                                        \
        if (!(condition))                                                                                    \
            AssertString("Assertion failed on expression: '" #condition "'");                                \
    } while (0)
#define AssertMsg(condition, message)                                                                        \
    do                                                                                                       \
    {                                                                                                        \
        if (!(condition))                                                                                    \
            AssertString(message);                                                                           \
    } while (0)
