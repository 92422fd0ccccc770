#include "Runtime/Core/FormatString.h"

#include <cstdarg>
#include <cstdio>

ZeltaStr FormatString(const char* format, ...)
{
    // Most messages fit the stack buffer; longer ones are formatted a second time at their size.
    char buffer[512];
    va_list arguments;
    va_start(arguments, format);
    va_list copy;
    va_copy(copy, arguments);
    const int length = std::vsnprintf(buffer, sizeof(buffer), format, arguments);
    va_end(arguments);
    ZeltaStr result;
    if (length < 0)
    {
        va_end(copy);
        return result;
    }
    if (static_cast<size_t>(length) < sizeof(buffer))
        result.assign(buffer, length);
    else
    {
        result.resize(length);
        std::vsnprintf(result.data(), length + 1, format, copy);
    }
    va_end(copy);
    return result;
}
