#pragma once
// ZELTA_SOURCE_FILE: the reporting source file as the engine names it in messages, such as
// "Runtime/Threads/Posix/PlatformSemaphore": relative to the checkout (the build maps the prefix away)
// and without the extension. Computed at compile time.
#include <cstddef>

namespace Zelta::Detail
{
template <size_t N>
struct SourceFileName
{
    char text[N] = {};

    consteval SourceFileName(const char (&path)[N])
    {
        size_t end = N - 1;
        for (size_t i = N - 1; i > 0; --i)
        {
            if (path[i - 1] == '/')
                break;
            if (path[i - 1] == '.')
            {
                end = i - 1;
                break;
            }
        }
        for (size_t i = 0; i < end; ++i)
            text[i] = path[i];
    }
};
} // namespace Zelta::Detail

#define ZELTA_SOURCE_FILE                                                                                    \
    (                                                                                                        \
        []() -> const char*                                                                                  \
        {                                                                                                    \
            static constexpr ::Zelta::Detail::SourceFileName<sizeof(__FILE__)> kName(__FILE__);              \
            return kName.text;                                                                               \
        }())
