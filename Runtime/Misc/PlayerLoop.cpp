/*
 * Runs one frame by expanding the same step list three times with different macros: once for the
 * steps before the fixed ones, once per fixed step the time manager grants, and once for the steps
 * after. Each expansion turns a name in the list into a null-tested call through
 * gPlayerLoopCallbacks, so the order comes from the list and not from the order of installation.
 * The rest keeps the frame's flags and rates in plain, unlocked globals that the steps read and
 * set through the small functions below.
 */
#include "Runtime/Misc/PlayerLoop.h"

#include <algorithm>

#include "Runtime/Input/TimeManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/PlayerLoopCallbacks.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Misc/ScreenManager.h"

PlayerLoopCallbacks gPlayerLoopCallbacks;

namespace
{
bool gInsidePlayerLoop = false;
bool gWorldPlaying = true;
bool gWorldPlayingThisFrame = true;
bool gBatchMode = false;
bool gNeedToPerformRendering = true;
bool gHasFrameToPresent = true;
bool gIsFirstFrame = true;
int gTargetFrameRate = -1;
int gDeviceVSyncCount = 0;

// Clears the flag on every way out of the frame.
struct InsidePlayerLoopScope
{
    InsidePlayerLoopScope() { gInsidePlayerLoop = true; }
    ~InsidePlayerLoopScope() { gInsidePlayerLoop = false; }
};
} // namespace

void PlayerLoop()
{
    // A step that calls back into PlayerLoop is turned away before the scope object exists, so the
    // flag of the outer frame stays set.
    if (gInsidePlayerLoop)
    {
        ErrorString("An abnormal situation has occurred: the PlayerLoop internal function has been called "
                    "recursively. Please contact Customer Support with a sample project so that we can "
                    "reproduce the problem and troubleshoot it.");
        return;
    }
    InsidePlayerLoopScope inside;
    // Sampled before any step runs: a step that calls SetIsWorldPlaying changes the next frame,
    // while this one finishes under a single answer.
    gWorldPlayingThisFrame = IsWorldPlaying();

    // A reference, not a copy: a step that fills or empties a later position takes effect within
    // the same frame.
    const PlayerLoopCallbacks& steps = gPlayerLoopCallbacks;
#define ZELTA_CALL_STEP(name)                                                                                \
    if (steps.name != nullptr)                                                                               \
        steps.name();
#define ZELTA_STEP_BEFORE_FIXED(name) ZELTA_CALL_STEP(name)
#define ZELTA_STEP_FIXED(name)
#define ZELTA_STEP_AFTER_FIXED(name)
#include "Runtime/Misc/PlayerLoopSteps.h"
#undef ZELTA_STEP_BEFORE_FIXED
#undef ZELTA_STEP_FIXED
#undef ZELTA_STEP_AFTER_FIXED

    TimeManager& time = GetTimeManager();
    // The condition itself advances the fixed clock, so a frame may run the fixed steps several
    // times or not at all.
    while (time.StepFixedTime())
    {
#define ZELTA_STEP_BEFORE_FIXED(name)
#define ZELTA_STEP_FIXED(name) ZELTA_CALL_STEP(name)
#define ZELTA_STEP_AFTER_FIXED(name)
#include "Runtime/Misc/PlayerLoopSteps.h"
#undef ZELTA_STEP_BEFORE_FIXED
#undef ZELTA_STEP_FIXED
#undef ZELTA_STEP_AFTER_FIXED
    }

#define ZELTA_STEP_BEFORE_FIXED(name)
#define ZELTA_STEP_FIXED(name)
#define ZELTA_STEP_AFTER_FIXED(name) ZELTA_CALL_STEP(name)
#include "Runtime/Misc/PlayerLoopSteps.h"
#undef ZELTA_STEP_BEFORE_FIXED
#undef ZELTA_STEP_FIXED
#undef ZELTA_STEP_AFTER_FIXED
#undef ZELTA_CALL_STEP
}

void ClearPlayerLoopCallbacks()
{
    gPlayerLoopCallbacks = PlayerLoopCallbacks();
}

bool IsInsidePlayerLoop()
{
    return gInsidePlayerLoop;
}

bool IsWorldPlaying()
{
    return gWorldPlaying;
}

void SetIsWorldPlaying(bool playing)
{
    gWorldPlaying = playing;
}

bool IsWorldPlayingThisFrame()
{
    return gWorldPlayingThisFrame;
}

bool IsBatchMode()
{
    return gBatchMode;
}

void SetIsBatchMode(bool batchMode)
{
    gBatchMode = batchMode;
}

bool NeedToPerformRendering()
{
    return gNeedToPerformRendering;
}

void SetNeedToPerformRendering(bool perform)
{
    gNeedToPerformRendering = perform;
}

bool HasFrameToPresent()
{
    return gHasFrameToPresent;
}

void SetHasFrameToPresent(bool has)
{
    gHasFrameToPresent = has;
}

bool IsFirstFrame()
{
    return gIsFirstFrame;
}

void SetIsFirstFrame(bool first)
{
    gIsFirstFrame = first;
}

int GetTargetFrameRate()
{
    return gTargetFrameRate;
}

void SetTargetFrameRate(int rate)
{
    gTargetFrameRate = rate;
}

void SetDeviceVSyncCount(int count)
{
    gDeviceVSyncCount = count;
}

int GetDeviceVSyncCount()
{
    return gDeviceVSyncCount;
}

// A vertical-sync count of 1 or more outranks the scripts' rate: count 2 on a 60 Hz screen gives
// 30, whatever the target. Without one, a target of 0 gives -1 and a target of 5000 gives 1000.
float GetActualTargetFrameRate()
{
    const QualitySettings* quality = GetQualitySettingsPtr();
    const int vSyncCount = quality != nullptr ? quality->GetCurrent().vSyncCount : 0;
    float rate;
    if (vSyncCount < 1)
    {
        rate = float(gTargetFrameRate);
    }
    else
    {
        const ScreenManager* screen = GetScreenManagerPtr();
        int refresh = screen != nullptr ? screen->GetCurrentResolution().refreshRate : 60;
        // A screen that reports no rate counts as 60 Hz; a refresh of 0 would otherwise come out
        // below as -1, no limit.
        if (refresh < 1)
            refresh = 60;
        rate = float(refresh) / float(vSyncCount);
    }
    if (rate <= 0.0f)
        return -1.0f;
    return std::min(rate, 1000.0f);
}
