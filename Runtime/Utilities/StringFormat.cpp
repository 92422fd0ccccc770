#include "Runtime/Utilities/StringFormat.h"

#include <cstdio>

ZeltaStr VFormat(const char* format, va_list arguments)
{
    // Most results fit the stack buffer; longer ones are formatted a second time at full size.
    char buffer[256];
    va_list copy;
    va_copy(copy, arguments);
    const int length = std::vsnprintf(buffer, sizeof(buffer), format, copy);
    va_end(copy);
    if (length < 0)
        return ZeltaStr();
    if (static_cast<size_t>(length) < sizeof(buffer))
        return ZeltaStr(buffer, static_cast<size_t>(length));
    ZeltaStr result(static_cast<size_t>(length), '\0');
    std::vsnprintf(result.data(), result.size() + 1, format, arguments);
    return result;
}

ZeltaStr Format(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    ZeltaStr result = VFormat(format, arguments);
    va_end(arguments);
    return result;
}
