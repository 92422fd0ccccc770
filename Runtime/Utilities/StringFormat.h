#pragma once
// printf-style formatting into an engine string.
#include <cstdarg>

#include "Runtime/Core/ZeltaStr.h"

ZeltaStr Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
ZeltaStr VFormat(const char* format, va_list arguments);
