#pragma once
// The time manager supplies every game clock. Three holders: the fixed clock (its delta is the
// fixed timestep), the dynamic per-frame clock (scaled by the time scale, capped per frame), and the
// active clock, a copy of whichever of the two is current (fixed inside fixed steps) that every
// "time" and "deltaTime" query reads. It also paces frames to a target rate (Sync). Main thread only.
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/GameManager.h"

class TimeManager : public GlobalGameManager, public DelayedCallClock
{
    ZELTA_DECLARE_OBJECT(TimeManager)
public:
    struct TimeHolder
    {
        double m_CurFrameTime = 0.0;
        double m_LastFrameTime = 0.0;
        float m_DeltaTime = 0.0f;
        float m_SmoothDeltaTime = 0.0f;
        float m_SmoothingWeight = 0.0f;
        float m_InvDeltaTime = 0.0f;
    };

    static constexpr float kDefaultFixedDeltaTime = 0.02f;
    static constexpr float kDefaultMaximumTimestep = 1.0f / 3.0f;
    static constexpr float kDefaultMaximumParticleTimestep = 0.03f;
    static constexpr float kMinimumFixedDeltaTime = 0.0001f;
    static constexpr float kMaximumFixedDeltaTime = 10.0f;
    static constexpr float kMaximumTimeScale = 100.0f;

    TimeManager(MemLabelId label, ObjectCreationMode mode);

    void Reset() override;
    // The delayed calls stop reading a clock that is going away.
    void MainThreadCleanup() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;

    // One frame: counts it and advances the dynamic clock from the real clock.
    void Update();
    // Waits until one frame at `targetFps` has passed since the previous sync (see TimeManagerSync).
    void Sync(float targetFps, bool vsync);
    // One fixed step, when the fixed clock may advance without passing the dynamic clock.
    bool StepFixedTime();
    bool HasFixedTimeStep() const;

    void ResetTime(bool playing);
    void SetTime(double time);
    void SetPause(bool paused);
    void DidFinishLoadingScene();

    void SetTimeScale(float scale);
    void SetFixedDeltaTime(float delta);
    void SetMaximumDeltaTime(float delta);
    void SetMaximumParticleDeltaTime(float delta);
    void SetCaptureFramerate(int rate) { m_CaptureFramerate = rate; }
    void SetTimeFrozen(bool frozen) { m_TimeFrozen = frozen; }

    // The script-visible values.
    double GetCurTime() const override { return m_ActiveTime.m_CurFrameTime; }
    float GetDeltaTime() const { return m_ActiveTime.m_DeltaTime; }
    float GetSmoothDeltaTime() const { return m_ActiveTime.m_SmoothDeltaTime; }
    float GetInvDeltaTime() const { return m_ActiveTime.m_InvDeltaTime; }
    double GetFixedTime() const override { return m_FixedTime.m_CurFrameTime; }
    float GetFixedDeltaTime() const { return m_FixedTime.m_DeltaTime; }
    double GetDynamicTime() const override { return m_DynamicTime.m_CurFrameTime; }
    double GetTimeSinceLevelLoad() const { return m_ActiveTime.m_CurFrameTime + m_LevelLoadOffset; }
    double GetUnscaledTime() const { return m_Realtime; }
    double GetUnscaledDeltaTime() const { return m_UnscaledDeltaTime; }
    // Real time since the last reset, read now.
    double GetRealtime() const;
    int GetFrameCount() const override { return m_FrameCount; }
    int GetRenderFrameCount() const { return m_RenderFrameCount; }
    float GetTimeScale() const { return m_TimeScale; }
    float GetMaximumDeltaTime() const { return m_MaximumTimestep; }
    float GetMaximumParticleDeltaTime() const { return m_MaximumParticleTimestep; }
    int GetCaptureFramerate() const { return m_CaptureFramerate; }
    bool IsUsingFixedTimeStep() const { return m_InsideFixedUpdate; }
    double GetLastSyncTime() const { return m_LastSyncTime; }

    const TimeHolder& GetFixedTimeHolder() const { return m_FixedTime; }
    const TimeHolder& GetDynamicTimeHolder() const { return m_DynamicTime; }
    const TimeHolder& GetActiveTimeHolder() const { return m_ActiveTime; }

    DECLARE_OBJECT_SERIALIZE()
public:
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        GlobalGameManager::Transfer(transfer);
        transfer.Transfer(m_FixedTime.m_DeltaTime, "Fixed Timestep");
        transfer.Transfer(m_MaximumTimestep, "Maximum Allowed Timestep");
        transfer.Transfer(m_TimeScale, "m_TimeScale");
        transfer.Transfer(m_MaximumParticleTimestep, "Maximum Particle Timestep");
    }

private:
    static void CalcSmoothDeltaTime(TimeHolder& time);
    // Moves the dynamic clock to `time` and copies it to the active clock.
    void AdvanceDynamicTime(double time);

    TimeHolder m_FixedTime;
    TimeHolder m_DynamicTime;
    TimeHolder m_ActiveTime;
    bool m_FirstFrameAfterReset = true;
    bool m_FirstFrameAfterPause = true;
    bool m_FirstFixedFrameAfterReset = true;
    int m_FrameCount = 0;
    int m_RenderFrameCount = 0;
    int m_CaptureFramerate = 0;
    double m_ZeroTime = 0.0;
    double m_RealZeroTime = 0.0;
    double m_LevelLoadOffset = 0.0;
    double m_Realtime = 0.0;
    double m_UnscaledDeltaTime = 0.0;
    bool m_TimeFrozen = false;
    bool m_InsideFixedUpdate = false;
    float m_TimeScale = 1.0f;
    float m_MaximumTimestep = kDefaultMaximumTimestep;
    float m_MaximumParticleTimestep = kDefaultMaximumParticleTimestep;
    double m_LastSyncTime = 0.0;
};

// The manager of the manager table; made on first use until the global game managers are loaded.
TimeManager& GetTimeManager();
TimeManager* GetTimeManagerPtr();
