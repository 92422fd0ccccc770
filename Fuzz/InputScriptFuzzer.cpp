// The key replay files of zelta-tvhost come from the user's disk.
#include <cstddef>
#include <cstdint>

#include "Platform/HostProgram/InputScript.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    InputScript events;
    std::string error;
    if (ParseInputScript(reinterpret_cast<const char*>(data), size, events, error))
    {
        // Parsed events are in time order and within their bounds.
        for (size_t i = 0; i < events.size(); ++i)
        {
            if (events[i].m_TimeMs < 0 || events[i].m_TimeMs > kInputScriptMaxTimeMs ||
                events[i].m_KeyCode < 0 || events[i].m_KeyCode > kInputScriptMaxKeyCode ||
                (i > 0 && events[i - 1].m_TimeMs > events[i].m_TimeMs))
                __builtin_trap();
        }
    }
    else if (!events.empty() || error.empty())
        __builtin_trap();
    return 0;
}
