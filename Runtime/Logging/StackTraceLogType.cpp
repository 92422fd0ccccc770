#include "Runtime/Logging/StackTraceLogType.h"

#include <atomic>

namespace
{
// Messages are logged from every thread while the settings may change the table on the main thread.
// Script-only traces by default: the scripting layer fills them when it is there, and without it
// every message still names its source file and line on the console.
std::atomic<int> gStackTraceLogTypes[kLogTypeCount] = {
    kStackTraceLogScriptOnly, kStackTraceLogScriptOnly, kStackTraceLogScriptOnly,
    kStackTraceLogScriptOnly, kStackTraceLogScriptOnly, kStackTraceLogScriptOnly,
};

bool IsValidLogType(LogType logType)
{
    return logType >= 0 && logType < kLogTypeCount;
}
} // namespace

void SetStackTraceLogType(LogType logType, StackTraceLogType type)
{
    if (IsValidLogType(logType))
        gStackTraceLogTypes[logType].store(type, std::memory_order_relaxed);
}

void SetStackTraceLogType(StackTraceLogType type)
{
    for (std::atomic<int>& entry : gStackTraceLogTypes)
        entry.store(type, std::memory_order_relaxed);
}

StackTraceLogType GetStackTraceLogType(LogType logType)
{
    if (!IsValidLogType(logType))
        return kStackTraceLogNone;
    return static_cast<StackTraceLogType>(gStackTraceLogTypes[logType].load(std::memory_order_relaxed));
}
