// LogRepeatingStringWithFlags and ClearRepeatingLogMessageState (declared in LogAssert.h).
#include "Runtime/Logging/LogAssert.h"

#include <set>
#include <string>
#include <utility>

#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/NeverDestroyed.h"

namespace
{
using RepeatText = std::basic_string<char, std::char_traits<char>, stl_allocator<char, kMemLogId>>;
using RepeatKey = std::pair<RepeatText, int>;
using RepeatSet = std::set<RepeatKey, std::less<RepeatKey>, stl_allocator<RepeatKey, kMemLogId>>;

// The mutex guards the set. Its key is text plus mode, so the same text under another mode is
// logged again, while a different instanceID alone does not make a message new.
struct RepeatState
{
    Mutex mutex;
    RepeatSet seen;
};

RepeatState& State()
{
    static NeverDestroyed<RepeatState> s_State;
    return s_State.Get();
}
} // namespace

void LogRepeatingStringWithFlags(const char* message, int mode, int instanceID)
{
    if (message == nullptr)
        message = "";
    {
        RepeatState& state = State();
        Mutex::AutoLock lock(state.mutex);
        // The second member of emplace's result is false when the key was already there, so only
        // its first use gets past this line.
        if (!state.seen.emplace(RepeatText(message), mode).second)
            return;
    }
    // Logged outside the lock: a listener may itself log a repeating message.
    DebugStringToFile(message, 0, "", 0, mode, instanceID, 0, nullptr);
}

void ClearRepeatingLogMessageState()
{
    RepeatState& state = State();
    Mutex::AutoLock lock(state.mutex);
    // The old entries end up in a temporary that is destroyed within this statement, still under
    // the lock.
    RepeatSet().swap(state.seen);
}
