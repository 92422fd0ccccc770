// The engine's own steps of the player-loop table. Steps whose work belongs to an area that is not
// part of this build yet (rendering, the profiler, input, scripts, loading, the development link)
// stay empty until that area installs them.
#include "Runtime/Misc/PlayerLoop.h"

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Jobs/BackgroundJobQueue.h"
#include "Runtime/Misc/PlayerLoopCallbacks.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Misc/ScreenManager.h"

namespace
{
constexpr float kUnlimitedFrameRate = 1000.0f;

void CallHook(PlayerLoopCallbacks::Step hook)
{
    if (hook != nullptr)
        hook();
}

void UpdateTimeStep()
{
    TimeManager& time = GetTimeManager();
    const QualitySettings* quality = GetQualitySettingsPtr();
    const int vSyncCount = quality != nullptr ? quality->GetCurrent().vSyncCount : 0;
    // Paced in software unless the device already waits for as many vertical blanks.
    if (vSyncCount == 0 || vSyncCount > GetDeviceVSyncCount())
    {
        float target;
        if (vSyncCount < 1)
        {
            target = float(GetTargetFrameRate());
        }
        else
        {
            const ScreenManager* screen = GetScreenManagerPtr();
            int refresh = screen != nullptr ? screen->GetCurrentResolution().refreshRate : 60;
            if (refresh < 1)
                refresh = 60;
            target = float(refresh) / float(vSyncCount);
        }
        if (target <= 0.0f || target > kUnlimitedFrameRate)
            target = kUnlimitedFrameRate;
        time.Sync(target, vSyncCount > 0);
    }
    time.Update();
}

void ExecuteMainThreadJobsStep()
{
    GetBackgroundJobQueue().ExecuteMainThreadJobs();
}

void DelayedCallsStartupStep()
{
    GetDelayedCallManager().Update(kDelayedCallStartup);
}

void DelayedCallsFixedStep()
{
    if (IsWorldPlayingThisFrame())
        GetDelayedCallManager().Update(kDelayedCallFixedStep);
}

void DelayedCallsUpdateStep()
{
    GetDelayedCallManager().Update(kDelayedCallFrame);
}

void DelayedCallsLateUpdateStep()
{
    GetDelayedCallManager().Update(kDelayedCallFrame);
}

void CleanupUnusedCachedDataStep()
{
    CallHook(gPlayerLoopCallbacks.TextMeshGarbageCollect);
}

void SendFrameStartedStep()
{
    CallHook(gPlayerLoopCallbacks.VRBeforeRendering);
}

void UpdateCanvasesStep()
{
    CallHook(gPlayerLoopCallbacks.CanvasAlignWithCamera);
    CallHook(gPlayerLoopCallbacks.CanvasWillRender);
}

void EmitCanvasGeometryStep()
{
    CallHook(gPlayerLoopCallbacks.EmitCanvasGeometryMode2);
    CallHook(gPlayerLoopCallbacks.EmitCanvasGeometryMode1);
}

void SendFrameCompleteStep()
{
    if (!NeedToPerformRendering())
        return;
    // Coroutines waiting for the end of the frame.
    GetDelayedCallManager().Update(kDelayedCallEndOfFrame);
    CallHook(gPlayerLoopCallbacks.VRAfterRendering);
}

void SendFramePostPresentStep()
{
    if (NeedToPerformRendering())
        CallHook(gPlayerLoopCallbacks.VRPostPresent);
}

void ApplyRequestedResolutionStep()
{
    ScreenManager* screen = GetScreenManagerPtr();
    if (screen != nullptr && screen->SetRequestedResolution())
    {
        // The frame drawn at the old size is not shown; the next one counts as the first.
        SetHasFrameToPresent(false);
        SetIsFirstFrame(true);
    }
}

void MemoryFrameMaintenanceStep()
{
    GetMemoryManager().FrameMaintenance(false);
}
} // namespace

void InitPlayerLoopCallbacks()
{
    PlayerLoopCallbacks& steps = gPlayerLoopCallbacks;
    steps.UpdateTime = &UpdateTimeStep;
    steps.ExecuteMainThreadJobs = &ExecuteMainThreadJobsStep;
    steps.CleanupUnusedCachedData = &CleanupUnusedCachedDataStep;
    steps.DelayedCallsStartup = &DelayedCallsStartupStep;
    steps.DelayedCallsFixed = &DelayedCallsFixedStep;
    steps.DelayedCallsUpdate = &DelayedCallsUpdateStep;
    steps.SendFrameStarted = &SendFrameStartedStep;
    steps.DelayedCallsLateUpdate = &DelayedCallsLateUpdateStep;
    steps.UpdateCanvases = &UpdateCanvasesStep;
    steps.EmitCanvasGeometry = &EmitCanvasGeometryStep;
    steps.SendFrameComplete = &SendFrameCompleteStep;
    steps.SendFramePostPresent = &SendFramePostPresentStep;
    steps.ApplyRequestedResolution = &ApplyRequestedResolutionStep;
    steps.MemoryFrameMaintenance = &MemoryFrameMaintenanceStep;
    // The delayed calls read the game clock.
    GetDelayedCallManager().SetClock(&GetTimeManager());
}
