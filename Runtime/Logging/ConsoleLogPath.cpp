/*
 * Keeps one path string behind a mutex and copies it in and out under the lock, so callers hold no
 * reference to the shared text.
 */
#include "Runtime/Logging/ConsoleLogPath.h"

#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/NeverDestroyed.h"

namespace
{
using LogPathString = std::basic_string<char, std::char_traits<char>, stl_allocator<char, kMemLogId>>;

struct ConsoleLogPathState
{
    Mutex mutex;
    LogPathString path;
};

// Built on first use and not destroyed at exit, so code that runs during static destruction can
// still ask for the path.
ConsoleLogPathState& State()
{
    static NeverDestroyed<ConsoleLogPathState> s_State;
    return s_State.Get();
}
} // namespace

void SetConsoleLogPath(std::string_view path)
{
    Mutex::AutoLock lock(State().mutex);
    State().path.assign(path.data(), path.size());
}

ZeltaStr GetConsoleLogPath()
{
    Mutex::AutoLock lock(State().mutex);
    return ZeltaStr(State().path.data(), State().path.size());
}

void ClearConsoleLogPath()
{
    Mutex::AutoLock lock(State().mutex);
    // Release the memory too: this runs at shut-down, before the memory manager reports leaks.
    LogPathString().swap(State().path);
}

bool IsConsoleLogPathSet()
{
    Mutex::AutoLock lock(State().mutex);
    return !State().path.empty();
}
