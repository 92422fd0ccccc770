#pragma once
// The remembered path of the console log file, for those who report where the log goes.
#include <string_view>

#include "Runtime/Core/ZeltaStr.h"

void SetConsoleLogPath(std::string_view path);
ZeltaStr GetConsoleLogPath(); // empty when unset
void ClearConsoleLogPath();
bool IsConsoleLogPathSet();
