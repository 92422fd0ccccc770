#pragma once
// Which stack trace each log type carries. The player settings load the table at start-up and the
// command line may override it ("stackTraceLogType").
#include "Runtime/Logging/LogAssert.h"

enum StackTraceLogType
{
    kStackTraceLogNone = 0,
    kStackTraceLogScriptOnly = 1,
    kStackTraceLogFull = 2,
};

// Out-of-range log types are ignored by the setter and read as kStackTraceLogNone.
void SetStackTraceLogType(LogType logType, StackTraceLogType type);
void SetStackTraceLogType(StackTraceLogType type); // every log type
StackTraceLogType GetStackTraceLogType(LogType logType);
