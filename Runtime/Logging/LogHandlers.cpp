/*
 * Keeps the process-wide listeners of the logging system and hands messages to them. Message
 * callbacks and clean log handlers each have a list of fixed capacity, while the preprocessor,
 * entry handler and console callback are single atomic slots where a new store replaces the old.
 * The two Invoke functions walk their list in registration order, whereas the single slots are
 * only handed out by getters and called elsewhere.
 */
#include "Runtime/Logging/LogHandlers.h"

#include <atomic>

#include "Runtime/Logging/CleanedLogFile.h"
#include "Runtime/Logging/ConsoleLogPath.h"

namespace
{
// A fixed list of function pointers. Fixed storage keeps logging free of heap allocations, so the
// memory manager can report its own exhaustion through it.
template <class Function>
class HandlerList
{
public:
    // Returns false once all 64 places (indices 0 to 63) are taken. Reading the count and storing
    // it again are separate steps, so Add and Remove calls on one list must not overlap; readers
    // may run alongside.
    bool Add(Function function)
    {
        const int count = m_Count.load(std::memory_order_acquire);
        if (count >= kMaxLogCallback)
            return false;
        m_Entries[count].store(function, std::memory_order_relaxed);
        // Published last: the release store pairs with the acquire load in the readers, so whoever
        // sees the new count also sees the entry stored before it.
        m_Count.store(count + 1, std::memory_order_release);
        return true;
    }

    // Closes the gap by moving later entries down, which keeps registration order: removing B from
    // A, B, C, D leaves A, C, D and a count of 3. Only the first match goes, and an unknown
    // function changes nothing.
    void Remove(Function function)
    {
        const int count = m_Count.load(std::memory_order_acquire);
        for (int i = 0; i < count; ++i)
        {
            if (m_Entries[i].load(std::memory_order_relaxed) != function)
                continue;
            for (int j = i + 1; j < count; ++j)
                m_Entries[j - 1].store(m_Entries[j].load(std::memory_order_relaxed),
                                       std::memory_order_relaxed);
            m_Count.store(count - 1, std::memory_order_release);
            return;
        }
    }

    bool Contains(Function function) const
    {
        const int count = m_Count.load(std::memory_order_acquire);
        for (int i = 0; i < count; ++i)
        {
            if (m_Entries[i].load(std::memory_order_relaxed) == function)
                return true;
        }
        return false;
    }

    // Only the count is reset; old pointers stay in the array, out of reach, until Add overwrites
    // them.
    void Clear() { m_Count.store(0, std::memory_order_release); }

    int Count() const { return m_Count.load(std::memory_order_acquire); }
    // The index is not checked, so callers keep it below a value obtained from Count().
    Function At(int index) const { return m_Entries[index].load(std::memory_order_relaxed); }

private:
    std::atomic<Function> m_Entries[kMaxLogCallback] = {};
    std::atomic<int> m_Count{0};
};

HandlerList<LogMessageCallback> gLogMessageCallbacks;
HandlerList<CleanLogHandler> gCleanLogHandlers;
std::atomic<LogPreprocessor> gLogPreprocessor{nullptr};
std::atomic<LogEntryHandler> gLogEntryHandler{nullptr};
std::atomic<LogToConsoleCallback> gLogToConsole{nullptr};
} // namespace

void RegisterLogPreprocessor(LogPreprocessor preprocessor)
{
    gLogPreprocessor.store(preprocessor);
}

LogPreprocessor GetLogPreprocessor()
{
    return gLogPreprocessor.load();
}

bool RegisterLogMessageCallback(LogMessageCallback callback)
{
    // Null is refused without a message; only a full list is reported as an error.
    if (callback == nullptr)
        return false;
    if (!gLogMessageCallbacks.Add(callback))
    {
        ErrorString("Callback registration failed. Increase kMaxCallback.");
        return false;
    }
    return true;
}

void UnregisterLogMessageCallback(LogMessageCallback callback)
{
    gLogMessageCallbacks.Remove(callback);
}

bool IsLogMessageCallbackRegistered(LogMessageCallback callback)
{
    return gLogMessageCallbacks.Contains(callback);
}

void InvokeLogMessageCallbacks(const char* message, const char* strippedStackTrace, LogType logType,
                               bool isMainThread)
{
    // Read once, so a callback that merely appends another one does not lengthen the current pass;
    // the newcomer first runs with the next message.
    const int count = gLogMessageCallbacks.Count();
    for (int i = 0; i < count; ++i)
    {
        if (LogMessageCallback callback = gLogMessageCallbacks.At(i))
            callback(message, strippedStackTrace, logType, isMainThread);
    }
}

bool AddCleanLogEntryHandler(CleanLogHandler handler)
{
    // Unlike the message callbacks, a handler can be listed only once, so a false result may also
    // mean that it is already installed.
    if (handler == nullptr || gCleanLogHandlers.Contains(handler))
        return false;
    if (!gCleanLogHandlers.Add(handler))
    {
        ErrorString("Clean log handler registration failed: the list is full.");
        return false;
    }
    return true;
}

void RemoveCleanLogEntryHandler(CleanLogHandler handler)
{
    gCleanLogHandlers.Remove(handler);
}

void InvokeCleanLogHandlers(LogType logType, const char* format, ...)
{
    const int count = gCleanLogHandlers.Count();
    for (int i = 0; i < count; ++i)
    {
        CleanLogHandler handler = gCleanLogHandlers.At(i);
        if (handler == nullptr)
            continue;
        // Each handler consumes its own copy of the arguments.
        va_list arguments;
        va_start(arguments, format);
        handler(logType, format, arguments);
        va_end(arguments);
    }
}

void SetLogEntryHandler(LogEntryHandler handler)
{
    gLogEntryHandler.store(handler);
}

LogEntryHandler GetLogEntryHandler()
{
    return gLogEntryHandler.load();
}

void RegisterLogToConsole(LogToConsoleCallback callback)
{
    gLogToConsole.store(callback);
}

void UnregisterLogToConsole()
{
    gLogToConsole.store(nullptr);
}

LogToConsoleCallback GetLogToConsoleCallback()
{
    return gLogToConsole.load();
}

void ReleaseLogHandlers()
{
    // Emptied before the file is closed, so a pass that starts after this line finds no clean
    // handler. The message callbacks and the three single slots stay installed.
    gCleanLogHandlers.Clear();
    CloseCleanedLogFile();
    ClearConsoleLogPath();
}
