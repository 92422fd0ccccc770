/*
 * Formats messages into 512-byte buffers, cutting longer text, and prints them to stderr. Only
 * SDLSetError keeps its text, in a buffer per thread.
 */
#include "Platform/SDL/Core/SDLError.h"

#include "Platform/SDL/SDLInit.h"

#include <stdarg.h>
#include <stdio.h>

namespace
{
thread_local char t_LastError[512];
}

void SDLSetError(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    vsnprintf(t_LastError, sizeof(t_LastError), format, args);
    va_end(args);
    fprintf(stderr, "SDL: %s\n", t_LastError);
}

void SDLWarning(const char* format, ...)
{
    char text[512];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    fprintf(stderr, "SDL warning: %s\n", text);
}

extern "C" const char* SDL_GetError(void)
{
    // The pointer stays the same; this thread's next SDLSetError overwrites the text.
    return t_LastError;
}

extern "C" void SDL_ClearError(void)
{
    t_LastError[0] = '\0';
}
