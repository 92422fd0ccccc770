#pragma once
// The listeners of the logging system. They are installed and removed on the main thread during
// start-up and shut-down; messages may be logged from any thread and see each slot atomically.
#include <cstdarg>

#include "Runtime/Core/ZeltaStr.h"
#include "Runtime/Logging/LogAssert.h"

// Room in each listener list, as in the engine's global callback lists.
inline constexpr int kMaxLogCallback = 64;

// Fills the stack traces of messages whose type asks for script stack traces; it may replace the
// reporting file and line.
typedef void (*LogPreprocessor)(const char* message, ZeltaStr& strippedStackTrace, ZeltaStr& stackTrace,
                                int errorNumber, ZeltaStr& file, int& line, int mode, int instanceID);
// Receives every message with its stripped stack trace.
typedef void (*LogMessageCallback)(const char* message, const char* strippedStackTrace, LogType logType,
                                   bool isMainThread);
// Receives (log type, format, arguments) of every message, formatted for a cleaned log.
typedef void (*CleanLogHandler)(LogType logType, const char* format, va_list arguments);
// Sees every console line first; returning false suppresses it.
typedef bool (*LogEntryHandler)(LogType logType, const char* format, va_list arguments);
// Receives the finished message with its stripped stack trace.
typedef void (*LogToConsoleCallback)(const char* message, int errorNumber, const char* file, int line,
                                     int mode, int instanceID, int identifier, LogCallback callback);

void RegisterLogPreprocessor(LogPreprocessor preprocessor); // null removes it
LogPreprocessor GetLogPreprocessor();

// Called in registration order. A 65th entry is refused with an error; the same function may be
// registered twice (whoever must not be called twice checks IsLogMessageCallbackRegistered first).
bool RegisterLogMessageCallback(LogMessageCallback callback);
// Removes the first entry of that function, later entries moving up one place.
void UnregisterLogMessageCallback(LogMessageCallback callback);
bool IsLogMessageCallbackRegistered(LogMessageCallback callback);
void InvokeLogMessageCallbacks(const char* message, const char* strippedStackTrace, LogType logType,
                               bool isMainThread);

bool AddCleanLogEntryHandler(CleanLogHandler handler);
void RemoveCleanLogEntryHandler(CleanLogHandler handler);
void InvokeCleanLogHandlers(LogType logType, const char* format, ...) __attribute__((format(printf, 2, 3)));

void SetLogEntryHandler(LogEntryHandler handler); // null removes it
LogEntryHandler GetLogEntryHandler();

void RegisterLogToConsole(LogToConsoleCallback callback);
void UnregisterLogToConsole();
LogToConsoleCallback GetLogToConsoleCallback();

// Shut-down: empties the clean handler list, closes the cleaned log file the logging system opened
// and clears the console log path.
void ReleaseLogHandlers();
