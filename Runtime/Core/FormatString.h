#pragma once
// printf-style formatting into an engine string, for log messages built from several values.
#include "Runtime/Core/ZeltaStr.h"

ZeltaStr FormatString(const char* format, ...) __attribute__((format(printf, 1, 2)));
