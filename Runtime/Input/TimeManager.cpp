/*
 * Keeps a dynamic clock that Update moves once per frame from the real clock, and a fixed clock
 * that follows it in constant steps. After Update, StepFixedTime is meant to be called until it
 * returns false: each true result makes the fixed clock the active one, and the final false hands
 * the active clock back to the dynamic one. Resets, pauses and scene loads only set flags that
 * later Update and StepFixedTime calls consume. The setters and the load path keep the fixed step
 * within its limits, because its inverse is taken by plain division.
 */
#include "Runtime/Input/TimeManager.h"

#include <algorithm>
#include <cmath>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ManagerContextGetters.h"
#include "Runtime/BaseClasses/ObjectCreation.h"
#include "Runtime/BaseClasses/TypeRecords.h"
#include "Runtime/Input/RealTimeClock.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/ObjectSerializeRedirect.h"

ZELTA_DEFINE_OBJECT(TimeManager, TimeManager)
IMPLEMENT_OBJECT_SERIALIZE(TimeManager)

namespace
{
// Below this a frame counts as empty: its inverse is 1 rather than a huge number.
constexpr float kMinimumDeltaTime = 1e-5f;
// The nominal step of the frame after a pause or a scene load.
constexpr float kStepAfterPause = 0.02f;

float InverseOf(float delta)
{
    return delta > kMinimumDeltaTime ? 1.0f / delta : 1.0f;
}
} // namespace

TimeManager::TimeManager(MemLabelId label, ObjectCreationMode mode) : GlobalGameManager(label, mode)
{
    // Must precede ResetTime, which divides by the fixed step; the holder's own default is 0.
    m_FixedTime.m_DeltaTime = kDefaultFixedDeltaTime;
    m_FixedTime.m_SmoothDeltaTime = kDefaultFixedDeltaTime;
    // The player's world is always playing.
    ResetTime(true);
}

// Restores settings and counters but leaves the clock positions, their real-time zero points and
// the first-frame flags alone; ResetTime restarts those.
void TimeManager::Reset()
{
    GlobalGameManager::Reset();
    m_FixedTime.m_DeltaTime = kDefaultFixedDeltaTime;
    m_FixedTime.m_SmoothDeltaTime = kDefaultFixedDeltaTime;
    m_FixedTime.m_InvDeltaTime = 1.0f / kDefaultFixedDeltaTime;
    m_FrameCount = 0;
    m_RenderFrameCount = 0;
    m_CaptureFramerate = 0;
    m_LevelLoadOffset = 0.0;
    m_Realtime = 0.0;
    m_UnscaledDeltaTime = 0.0;
    m_TimeFrozen = false;
    m_InsideFixedUpdate = false;
    m_TimeScale = 1.0f;
    m_MaximumTimestep = kDefaultMaximumTimestep;
    m_MaximumParticleTimestep = kDefaultMaximumParticleTimestep;
    m_LastSyncTime = 0.0;
}

void TimeManager::MainThreadCleanup()
{
    Object* delayedCalls = GetManagerFromContext(ManagerContext::kDelayedCallManager);
    // The table hands back a plain Object, so the type is checked before the static_cast.
    if (delayedCalls != nullptr && delayedCalls->IsDerivedFrom<DelayedCallManager>())
        static_cast<DelayedCallManager*>(delayedCalls)->SetClock(nullptr);
    GlobalGameManager::MainThreadCleanup();
}

void TimeManager::AwakeFromLoad(AwakeFromLoadMode mode)
{
    GlobalGameManager::AwakeFromLoad(mode);
    // A single object loaded through a reference wakes without the consistency pass: a fixed step of
    // 0 from the data would otherwise divide by zero below and stall every frame in fixed steps.
    CheckConsistency();
    // Neither value is part of the transferred data, so both are derived from the loaded step:
    // 0.02 gives an inverse of 50.
    m_FixedTime.m_SmoothDeltaTime = m_FixedTime.m_DeltaTime;
    m_FixedTime.m_InvDeltaTime = 1.0f / m_FixedTime.m_DeltaTime;
}

void TimeManager::CheckConsistency()
{
    GlobalGameManager::CheckConsistency();
    // A NaN read from the data fails every comparison; it becomes the smallest step.
    float& fixed = m_FixedTime.m_DeltaTime;
    fixed = std::isnan(fixed) ? kMinimumFixedDeltaTime
                              : std::clamp(fixed, kMinimumFixedDeltaTime, kMaximumFixedDeltaTime);
    // The caps are compared with the step after it is clamped, so neither falls below one fixed
    // step: a step of 0.5 raises a cap of 1/3 to 0.5.
    m_MaximumTimestep = std::max(m_MaximumTimestep, fixed);
    m_MaximumParticleTimestep = std::max(m_MaximumParticleTimestep, fixed);
}

void TimeManager::CalcSmoothDeltaTime(TimeHolder& time)
{
    // An exponential filter whose weight starts at 0, so the first sample counts fully.
    time.m_SmoothingWeight = 0.2f + 0.8f * time.m_SmoothingWeight;
    // From weight 0 the weight runs 0.2, 0.36, 0.488 and on towards 1, so the new sample's share
    // runs 1, 0.56, 0.41 and settles at 0.2.
    const float share = 0.2f / time.m_SmoothingWeight;
    time.m_SmoothDeltaTime = (1.0f - share) * time.m_SmoothDeltaTime + share * time.m_DeltaTime;
}

void TimeManager::AdvanceDynamicTime(double time)
{
    m_DynamicTime.m_LastFrameTime = m_DynamicTime.m_CurFrameTime;
    m_DynamicTime.m_CurFrameTime = time;
    // Subtracted in double and only then narrowed, so a small step keeps its precision when the
    // clock has run for hours.
    m_DynamicTime.m_DeltaTime = float(time - m_DynamicTime.m_LastFrameTime);
    m_DynamicTime.m_InvDeltaTime = InverseOf(m_DynamicTime.m_DeltaTime);
    CalcSmoothDeltaTime(m_DynamicTime);
    // Copied last, so the active clock receives the new delta, inverse and smoothed values
    // together.
    m_ActiveTime = m_DynamicTime;
}

void TimeManager::Update()
{
    ++m_FrameCount;
    ++m_RenderFrameCount;
    // A frozen frame is still counted. Real time is not sampled either, so the first unscaled
    // delta after thawing spans the whole freeze.
    if (m_TimeFrozen)
        return;

    const double now = GetTimeSinceStartup();
    const double realtime = now - m_RealZeroTime;
    m_UnscaledDeltaTime = realtime - m_Realtime;
    m_Realtime = realtime;

    const double current = m_DynamicTime.m_CurFrameTime;
    double time;
    // At 25 frames per second and time scale 2, each recorded frame adds 0.08.
    if (m_CaptureFramerate > 0)
    {
        // Recording: every frame has the same length whatever the real clock did.
        time = current + float((1.0f / float(m_CaptureFramerate)) * m_TimeScale);
    }
    else if (m_FirstFrameAfterReset)
    {
        // This frame leaves the clock where it is. ResetTime and DidFinishLoadingScene also set
        // the pause flag, so the following frame takes the nominal step and the loading time never
        // enters the clock.
        m_FirstFrameAfterReset = false;
        return;
    }
    else if (m_FirstFrameAfterPause)
    {
        time = current + kStepAfterPause * m_TimeScale;
    }
    else
    {
        // m_ZeroTime is rebased after each advance so that now minus it equals the clock; the
        // difference here is therefore the real time since that advance, whatever the time scale.
        const double elapsed = (now - m_ZeroTime) - current;
        // The limits apply to real time before scaling. With a cap of 1/3 and scale 0.5, a
        // two-second hitch adds about 0.167.
        if (elapsed > m_MaximumTimestep)
            time = current + m_MaximumTimestep * m_TimeScale;
        else if (elapsed < kMinimumDeltaTime)
            time = current + kMinimumDeltaTime * m_TimeScale;
        else if (std::fabs(m_TimeScale - 1.0f) <= 1e-6f)
            time = now - m_ZeroTime;
        else
            time = current + float(elapsed) * m_TimeScale;
    }

    AdvanceDynamicTime(time);
    // Drops whatever the cap or the scale took away; without this, the next frame would measure
    // that remainder as elapsed time again.
    m_ZeroTime = now - m_DynamicTime.m_CurFrameTime;

    if (m_FirstFrameAfterPause)
    {
        m_FirstFrameAfterPause = false;
        // The frame after the pause starts the filter afresh.
        m_DynamicTime.m_SmoothingWeight = 0.0f;
    }
}

bool TimeManager::HasFixedTimeStep() const
{
    // With a step of 0.02 and the dynamic clock at 0.05, a fixed clock at 0.02 may step to 0.04,
    // but not on to 0.06.
    if (m_FixedTime.m_CurFrameTime + m_FixedTime.m_DeltaTime <= m_DynamicTime.m_CurFrameTime)
        return true;
    return m_FirstFixedFrameAfterReset;
}

bool TimeManager::StepFixedTime()
{
    if (HasFixedTimeStep())
    {
        m_FixedTime.m_LastFrameTime = m_FixedTime.m_CurFrameTime;
        // The first step after a reset runs at the current fixed time, so simulation starts at 0
        // and not at one step.
        if (!m_FirstFixedFrameAfterReset)
            m_FixedTime.m_CurFrameTime += m_FixedTime.m_DeltaTime;
        m_ActiveTime = m_FixedTime;
        m_InsideFixedUpdate = true;
        m_FirstFixedFrameAfterReset = false;
        return true;
    }
    // Callers that stop before this point leave time queries reading the fixed clock.
    m_ActiveTime = m_DynamicTime;
    m_InsideFixedUpdate = false;
    return false;
}

void TimeManager::ResetTime(bool playing)
{
    m_DynamicTime.m_DeltaTime = playing ? kStepAfterPause : 0.0f;
    m_DynamicTime.m_InvDeltaTime = playing ? 1.0f / kStepAfterPause : 0.0f;
    m_DynamicTime.m_SmoothDeltaTime = 0.0f;
    m_DynamicTime.m_SmoothingWeight = 0.0f;
    m_DynamicTime.m_CurFrameTime = 0.0;
    m_DynamicTime.m_LastFrameTime = 0.0;
    m_FixedTime.m_CurFrameTime = 0.0;
    m_FixedTime.m_LastFrameTime = 0.0;
    m_FixedTime.m_InvDeltaTime = 1.0f / m_FixedTime.m_DeltaTime;
    m_ActiveTime = m_DynamicTime;
    m_FirstFrameAfterReset = true;
    m_FirstFrameAfterPause = true;
    m_FirstFixedFrameAfterReset = true;
    m_FrameCount = 0;
    m_RenderFrameCount = 0;
    m_LevelLoadOffset = 0.0;
    // Both zero points start from one reading. m_ZeroTime then shifts with scaling and caps, while
    // m_RealZeroTime stays put until the next reset.
    m_ZeroTime = m_RealZeroTime = GetTimeSinceStartup();
    m_CaptureFramerate = 0;
    m_Realtime = 0.0;
    m_UnscaledDeltaTime = 0.0;
}

// The jump counts as one frame's delta, with no cap or scale: going from 2 to 5 reports 3.
// Rebasing the zero point lets the next Update measure from the new time.
void TimeManager::SetTime(double time)
{
    AdvanceDynamicTime(time);
    m_ZeroTime = GetTimeSinceStartup() - time;
}

void TimeManager::SetPause(bool)
{
    // Pausing and resuming alike: the next frame takes the nominal step rather than the pause.
    m_FirstFrameAfterPause = true;
}

void TimeManager::DidFinishLoadingScene()
{
    m_FirstFrameAfterReset = true;
    m_FirstFrameAfterPause = true;
    // The clock itself runs on across scenes. If it stands at 12, the offset is -12, and at 15 the
    // time since the load reads 3.
    m_LevelLoadOffset = -m_DynamicTime.m_CurFrameTime;
}

double TimeManager::GetRealtime() const
{
    // Samples the clock on each call, so it moves within a frame and while time is frozen, unlike
    // the value Update stores.
    return GetTimeSinceStartup() - m_RealZeroTime;
}

void TimeManager::SetTimeScale(float scale)
{
    // NaN fails both comparisons and is rejected, keeping the old scale. 0 is accepted and stops
    // the dynamic clock, with a delta of 0 and an inverse of 1.
    if (scale >= 0.0f && scale <= kMaximumTimeScale)
        m_TimeScale = scale;
    else
        ErrorString("Time.timeScale is out of range. Needs to be between 0 and 100.");
}

void TimeManager::SetFixedDeltaTime(float delta)
{
    delta = std::isnan(delta) ? kMinimumFixedDeltaTime
                              : std::clamp(delta, kMinimumFixedDeltaTime, kMaximumFixedDeltaTime);
    m_FixedTime.m_DeltaTime = delta;
    m_FixedTime.m_SmoothDeltaTime = delta;
    m_FixedTime.m_InvDeltaTime = 1.0f / delta;
    // Passing the cap back through its setter raises it if the new step is longer.
    SetMaximumDeltaTime(m_MaximumTimestep);
}

void TimeManager::SetMaximumDeltaTime(float delta)
{
    // A request for 0.01 with a fixed step of 0.02 is stored as 0.02.
    m_MaximumTimestep = std::max(delta, m_FixedTime.m_DeltaTime);
}

void TimeManager::SetMaximumParticleDeltaTime(float delta)
{
    m_MaximumParticleTimestep = std::max(delta, m_FixedTime.m_DeltaTime);
}

TimeManager* GetTimeManagerPtr()
{
    return GetManagerOfTypeFromContext<TimeManager>(ManagerContext::kTimeManager);
}

TimeManager& GetTimeManager()
{
    return GetOrCreateManagerInContext<TimeManager>(ManagerContext::kTimeManager);
}
