#pragma once
// The cleaned log: every message once, without console decoration, written by the default clean
// log handler.
#include <cstdarg>
#include <cstdio>

#include "Runtime/Logging/LogAssert.h"

// Makes the stream the cleaned log file and installs the default clean log handler; null removes
// both. The caller keeps ownership of a stream given here.
void InitializeCleanedLogFile(FILE* file);
FILE* GetCleanedLogFile();

// Prints to the cleaned log file (when there is one) and flushes it.
void DefaultCleanLogHandlerv(LogType logType, const char* format, va_list arguments);

// When the command line has "cleanedLogFile" with a value, opens that file (creating its folder) as
// the cleaned log file. A path with a ".." component is refused. False when no file was opened.
bool TrySetupCleanedLogFile();

// Detaches the cleaned log file, closing it when TrySetupCleanedLogFile opened it.
void CloseCleanedLogFile();
