// Linked into every fuzz target: malformed input is the point, and the messages it draws would
// otherwise fill gigabytes and slow the fuzzer to a crawl. ZELTA_FUZZ_VERBOSE=1 keeps them.
#include <cstdio>
#include <cstdlib>

#include "Runtime/Logging/ConsoleOutput.h"

namespace
{
struct QuietConsole
{
    QuietConsole()
    {
        const char* verbose = std::getenv("ZELTA_FUZZ_VERBOSE");
        if (verbose != nullptr && verbose[0] == '1')
            return;
        if (FILE* sink = std::fopen("/dev/null", "w"))
            SetConsoleFile(sink);
    }
};
const QuietConsole s_QuietConsole;
} // namespace
