/*
 * Keeps one process-wide table of function pointers and answers the input code's questions about
 * time, screen size and GUI events through it, testing the pointer concerned on every call.
 */
#include "PlatformDependent/STVPlayer/STVInputHooks.h"

#include <chrono>

#include "Runtime/Input/InputFrameTime.h"

namespace
{
STVInputHooks s_Hooks;

double DefaultTime()
{
    static const std::chrono::steady_clock::time_point s_Start = std::chrono::steady_clock::now();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - s_Start).count();
}
} // namespace

void SetSTVInputHooks(const STVInputHooks& hooks)
{
    // The whole table is replaced: a hook set earlier but null in the new table goes back to its
    // default.
    s_Hooks = hooks;
}

double STVTimeSinceStartup()
{
    return s_Hooks.timeSinceStartup != nullptr ? s_Hooks.timeSinceStartup() : DefaultTime();
}

float STVDeltaTime()
{
    return s_Hooks.deltaTime != nullptr ? s_Hooks.deltaTime() : GetInputDeltaTime();
}

int STVScreenWidth()
{
    return s_Hooks.screenWidth != nullptr ? s_Hooks.screenWidth() : 1920;
}

int STVScreenHeight()
{
    return s_Hooks.screenHeight != nullptr ? s_Hooks.screenHeight() : 1080;
}

void STVQueueGUIEvent(const STVGUIEvent& event)
{
    if (s_Hooks.queueGUIEvent != nullptr)
        s_Hooks.queueGUIEvent(event);
}
