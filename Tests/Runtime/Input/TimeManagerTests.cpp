/*
 * Drives a TimeManager with a fake clock, so that frame lengths are exact and no test of the
 * manager waits in real time. Frame advances the clock, updates the manager and drains the fixed
 * steps that are due. The first frame after a reset leaves time at zero and the second takes the
 * nominal 0.02 step, so many tests run Frame(0.0) twice before they measure anything. The Sync
 * tests skip Frame and look at the recorded sleeps and the last sync time instead. The last test
 * uses the real clock.
 */
#include "Runtime/Input/TimeManager.h"

#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Tests/Runtime/BaseClasses/LogCapture.h"
#include "Tests/Runtime/BaseClasses/ObjectTestSupport.h"
#include "Tests/Runtime/Input/FakeRealTime.h"

namespace
{
class TimeManagerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        EnsureObjectModelForTests();
        m_Time = CreateObjectFromCode<TimeManager>(kAwakeDefault);
        // The reset puts the manager in its first-frame state, on which the frame counts and times
        // in the tests depend.
        m_Time->ResetTime(true);
    }
    void TearDown() override { DestroySingleObject(m_Time); }

    // Runs one frame `seconds` after the previous one and returns its number of fixed steps.
    int Frame(double seconds)
    {
        // The clock must move before Update, which takes the frame's length from it.
        m_Clock.Advance(seconds);
        m_Time->Update();
        int steps = 0;
        // The loop has to run until StepFixedTime returns false, because that last call also
        // switches the current time from fixed back to frame time.
        while (m_Time->StepFixedTime())
            ++steps;
        return steps;
    }

    // As a member, the fake clock is built before SetUp and outlives TearDown, so it covers the
    // manager's whole life.
    FakeRealTime m_Clock;
    TimeManager* m_Time = nullptr;
};

TEST_F(TimeManagerTest, FirstFrameAfterResetDoesNotMoveTimeAndFirstFixedStepRunsAtZero)
{
    m_Clock.Advance(0.5);
    m_Time->Update();
    // Half a second has passed on the clock, but the first frame only sets the starting point.
    EXPECT_EQ(m_Time->GetCurTime(), 0.0);
    EXPECT_EQ(m_Time->GetFrameCount(), 1);
    EXPECT_EQ(m_Time->GetRenderFrameCount(), 1);
    // The fixed step at time zero is due although no time has passed; the second call finds
    // nothing more to run.
    ASSERT_TRUE(m_Time->StepFixedTime());
    EXPECT_EQ(m_Time->GetFixedTime(), 0.0);
    EXPECT_EQ(m_Time->GetCurTime(), 0.0);
    EXPECT_TRUE(m_Time->IsUsingFixedTimeStep());
    EXPECT_FALSE(m_Time->StepFixedTime());
    EXPECT_FALSE(m_Time->IsUsingFixedTimeStep());

    // The next frame takes the nominal step, whatever the clock did.
    EXPECT_EQ(Frame(5.0), 1);
    EXPECT_FLOAT_EQ(m_Time->GetDeltaTime(), 0.02f);
    EXPECT_NEAR(m_Time->GetCurTime(), 0.02, 1e-9);
    // It restarts the smoothing, so the frame after it smooths from its own delta.
    Frame(0.01);
    EXPECT_FLOAT_EQ(m_Time->GetSmoothDeltaTime(), m_Time->GetDeltaTime());
}

TEST_F(TimeManagerTest, ATwoSecondHitchAdvancesByTheMaximumAndRunsBoundedFixedSteps)
{
    // These two frames use up the zero-length and the nominal frame, leaving both game time and
    // fixed time at 0.02.
    Frame(0.0);
    Frame(0.0);
    const double before = m_Time->GetCurTime();
    const int steps = Frame(2.0);
    EXPECT_FLOAT_EQ(float(m_Time->GetCurTime() - before), 1.0f / 3.0f);
    EXPECT_FLOAT_EQ(m_Time->GetDeltaTime(), 1.0f / 3.0f);
    // Game time reaches 0.02 + 0.3333 = 0.3533. Sixteen steps of 0.02 bring fixed time from 0.02
    // to 0.34, and a seventeenth would pass the frame at 0.36.
    EXPECT_EQ(steps, 16);
    EXPECT_LE(steps, 17);
    EXPECT_LE(m_Time->GetFixedTime(), m_Time->GetDynamicTime());
    // The real clock saw the whole hitch.
    EXPECT_NEAR(m_Time->GetUnscaledDeltaTime(), 2.0, 1e-9);
}

TEST_F(TimeManagerTest, TimeScaleZeroStopsGameTimeButNotUnscaledTime)
{
    Frame(0.0);
    Frame(0.0);
    Frame(0.016);
    m_Time->SetTimeScale(0.0f);
    const double dynamic = m_Time->GetDynamicTime();
    const double fixed = m_Time->GetFixedTime();
    const double unscaled = m_Time->GetUnscaledTime();
    int steps = 0;
    for (int i = 0; i < 30; ++i)
        steps += Frame(0.016);
    EXPECT_EQ(m_Time->GetDynamicTime(), dynamic);
    // The delta is exactly zero: the tiny minimum step of an empty frame does not apply when the
    // scale is zero.
    EXPECT_EQ(m_Time->GetDeltaTime(), 0.0f);
    EXPECT_EQ(steps, 0);
    EXPECT_EQ(m_Time->GetFixedTime(), fixed);
    // Unscaled time still gains 30 * 0.016 = 0.48 seconds.
    EXPECT_NEAR(m_Time->GetUnscaledTime() - unscaled, 30 * 0.016, 1e-9);
}

TEST_F(TimeManagerTest, CaptureFrameRateMakesEveryFrameExactlyItsLength)
{
    Frame(0.0);
    // 25 frames a second make a frame of 1 / 25 = 0.04 seconds. It also replaces the nominal 0.02
    // of the second frame, since the first measured frame below must already be 0.04.
    m_Time->SetCaptureFramerate(25);
    const double jumps[] = {0.0, 0.001, 3.0, 0.04, 0.5, 0.0};
    for (int round = 0; round < 10; ++round)
    {
        for (double jump : jumps)
        {
            Frame(jump);
            EXPECT_EQ(m_Time->GetDeltaTime(), 0.04f);
        }
    }
    // Ten rounds of six jumps are 60 frames. The product uses 0.04f widened to double, because its
    // rounding error over 60 frames is about 5e-8, more than the tolerance.
    EXPECT_NEAR(m_Time->GetCurTime(), 60 * double(0.04f), 1e-9);
}

TEST_F(TimeManagerTest, ScaledFramesFollowTheRealClockWithinTheLimits)
{
    Frame(0.0);
    Frame(0.0);
    struct Case
    {
        float scale;
        double seconds;
        float expectedDelta;
    };
    const Case cases[] = {
        {1.0f, 0.016, 0.016f},
        {2.0f, 0.016, 0.032f},
        {0.5f, 0.1, 0.05f},
        // An empty frame still moves time a little.
        {1.0f, 0.0, 1e-5f},
        {3.0f, 1.0, 1.0f},
    };
    for (const Case& c : cases)
    {
        m_Time->SetTimeScale(c.scale);
        Frame(c.seconds);
        EXPECT_NEAR(m_Time->GetDeltaTime(), c.expectedDelta, 1e-6) << "scale " << c.scale;
    }
}

TEST_F(TimeManagerTest, SettersClampAndRefuseOutOfRangeValues)
{
    m_Time->SetFixedDeltaTime(0.0f);
    EXPECT_FLOAT_EQ(m_Time->GetFixedDeltaTime(), 0.0001f);
    m_Time->SetMaximumDeltaTime(0.2f);
    m_Time->SetFixedDeltaTime(20.0f);
    EXPECT_FLOAT_EQ(m_Time->GetFixedDeltaTime(), 10.0f);
    // Raising the fixed step to 10 pulls the maximum up from 0.2, since a frame limit shorter than
    // one fixed step is not allowed.
    EXPECT_FLOAT_EQ(m_Time->GetMaximumDeltaTime(), 10.0f);
    // The stored inverse must follow the clamped value: 1 / 10 = 0.1, not 1 / 20.
    EXPECT_FLOAT_EQ(m_Time->GetFixedTimeHolder().m_InvDeltaTime, 0.1f);
    // NaN compares false with both limits, so the clamp has to be written so that it ends at the
    // lower one.
    m_Time->SetFixedDeltaTime(NAN);
    EXPECT_FLOAT_EQ(m_Time->GetFixedDeltaTime(), 0.0001f);

    m_Time->SetFixedDeltaTime(0.05f);
    m_Time->SetMaximumDeltaTime(0.01f);
    EXPECT_FLOAT_EQ(m_Time->GetMaximumDeltaTime(), 0.05f);
    // The particle limit is held at 0.05 from below, but the 0.5 that follows shows that the
    // maximum delta of 0.05 does not cap it.
    m_Time->SetMaximumParticleDeltaTime(0.01f);
    EXPECT_FLOAT_EQ(m_Time->GetMaximumParticleDeltaTime(), 0.05f);
    m_Time->SetMaximumParticleDeltaTime(0.5f);
    EXPECT_FLOAT_EQ(m_Time->GetMaximumParticleDeltaTime(), 0.5f);

    struct ScaleCase
    {
        float scale;
        bool accepted;
    };
    const ScaleCase scales[] = {{100.0f, true}, {0.0f, true}, {101.0f, false}, {-0.5f, false}, {NAN, false}};
    for (const ScaleCase& c : scales)
    {
        // A known value is set first so that a refused one shows as 0.75. This happens before the
        // log capture starts, which then sees just the call under test.
        m_Time->SetTimeScale(0.75f);
        LogCapture log;
        m_Time->SetTimeScale(c.scale);
        const bool refused = log.Contains("Time.timeScale is out of range. Needs to be between 0 and 100.");
        EXPECT_EQ(refused, !c.accepted) << c.scale;
        EXPECT_EQ(m_Time->GetTimeScale(), c.accepted ? c.scale : 0.75f) << c.scale;
    }
}

TEST_F(TimeManagerTest, ConsistencyAndDefaultsOfTheStoredFields)
{
    m_Time->Reset();
    EXPECT_FLOAT_EQ(m_Time->GetFixedDeltaTime(), 0.02f);
    EXPECT_FLOAT_EQ(m_Time->GetMaximumDeltaTime(), 0.33333334f);
    EXPECT_FLOAT_EQ(m_Time->GetMaximumParticleDeltaTime(), 0.03f);
    EXPECT_FLOAT_EQ(m_Time->GetTimeScale(), 1.0f);

    // A step of 0.5 is above both default limits, 0.3333 and 0.03, so both have to rise to it.
    m_Time->SetFixedDeltaTime(0.5f);
    m_Time->CheckConsistency();
    EXPECT_FLOAT_EQ(m_Time->GetMaximumDeltaTime(), 0.5f);
    EXPECT_FLOAT_EQ(m_Time->GetMaximumParticleDeltaTime(), 0.5f);
}

TEST_F(TimeManagerTest, SceneLoadAndPauseRestartFromTheNominalStep)
{
    Frame(0.0);
    Frame(0.0);
    Frame(0.1);
    const double beforeLoad = m_Time->GetCurTime();
    m_Time->DidFinishLoadingScene();
    EXPECT_NEAR(m_Time->GetTimeSinceLevelLoad(), 0.0, 1e-12);
    // After a scene load the first frame leaves time where it was, as after a reset, and the
    // second takes the nominal step. The three seconds spent in each are dropped.
    Frame(3.0);
    EXPECT_EQ(m_Time->GetCurTime(), beforeLoad);
    Frame(3.0);
    EXPECT_FLOAT_EQ(m_Time->GetDeltaTime(), 0.02f);
    EXPECT_NEAR(m_Time->GetTimeSinceLevelLoad(), 0.02, 1e-6);

    m_Time->SetPause(true);
    // Pausing and resuming have no zero-length frame: the very next frame takes the nominal step
    // instead of the 60 seconds that passed.
    Frame(60.0);
    EXPECT_FLOAT_EQ(m_Time->GetDeltaTime(), 0.02f);
    m_Time->SetPause(false);
    Frame(60.0);
    EXPECT_FLOAT_EQ(m_Time->GetDeltaTime(), 0.02f);
}

TEST_F(TimeManagerTest, FrozenTimeOnlyCountsFramesAndSetTimeMovesTheClock)
{
    Frame(0.0);
    m_Time->SetTimeFrozen(true);
    const double time = m_Time->GetCurTime();
    Frame(1.0);
    Frame(1.0);
    EXPECT_EQ(m_Time->GetCurTime(), time);
    // The frame before the freeze and the two frozen ones all count.
    EXPECT_EQ(m_Time->GetFrameCount(), 3);
    m_Time->SetTimeFrozen(false);

    m_Time->SetTime(42.0);
    EXPECT_EQ(m_Time->GetCurTime(), 42.0);
    // The time before the jump is kept as the last frame's time.
    EXPECT_EQ(m_Time->GetDynamicTimeHolder().m_LastFrameTime, time);
    // The clock continues from the new time: the nominal step of the first frame, then real time.
    Frame(0.0);
    Frame(0.25);
    // 42 + 0.02 for the nominal frame + 0.25 from the clock = 42.27.
    EXPECT_NEAR(m_Time->GetCurTime(), 42.27, 1e-6);
    // Setting game time to 42 does not shift real time, which still follows the clock.
    EXPECT_NEAR(m_Time->GetRealtime(), m_Clock.Now() - 100.0, 1e-9);
}

TEST_F(TimeManagerTest, SyncWaitsOneFrameAndKeepsItsPhase)
{
    const float fps = 60.0f;
    // The expected period is 0.0001 seconds shorter than the nominal frame, here about 0.01657.
    const double frame = 1.0 / 60.0 - 0.0001;
    // The first call gives the schedule its starting point; the measured waits build on the
    // second.
    m_Time->Sync(fps, false);
    m_Clock.Advance(0.001);
    m_Time->Sync(fps, false);
    const double first = m_Time->GetLastSyncTime();
    for (int i = 0; i < 5; ++i)
    {
        m_Clock.Advance(0.004); // the frame's work
        const double before = m_Time->GetLastSyncTime();
        m_Time->Sync(fps, false);
        // The sync time moves by one period from the previous sync, not from the end of the 4 ms
        // of work, so errors do not add up over the frames.
        EXPECT_NEAR(m_Time->GetLastSyncTime() - before, frame, 1e-12);
    }
    EXPECT_NEAR(m_Time->GetLastSyncTime() - first, 5 * frame, 1e-9);
    for (double sleep : m_Clock.Sleeps())
        EXPECT_LE(sleep, frame);

    // A frame that took longer than its budget starts the schedule afresh.
    m_Clock.Advance(0.5);
    m_Time->Sync(fps, false);
    // Half a second is far beyond the budget. Keeping the old schedule would leave about 30 frames
    // to catch up without waiting.
    EXPECT_EQ(m_Time->GetLastSyncTime(), m_Clock.Now());
    // No target: no wait.
    const size_t sleeps = m_Clock.Sleeps().size();
    m_Time->Sync(0.0f, false);
    m_Time->Sync(-1.0f, false);
    EXPECT_EQ(m_Clock.Sleeps().size(), sleeps);
}

// A clock that steps backwards (the wall clock set back) must not hold the game for the step.
TEST_F(TimeManagerTest, SyncNeverSleepsLongerThanOneFrameWhenTheClockStepsBack)
{
    const double frame = 1.0 / 30.0 - 0.0001;
    m_Time->Sync(30.0f, false);
    m_Clock.Advance(0.01);
    m_Time->Sync(30.0f, false);
    // Measured against the old schedule, the next frame would now be more than five seconds away.
    m_Clock.Set(m_Clock.Now() - 5.0);
    m_Time->Sync(30.0f, false);
    m_Clock.Advance(0.001);
    m_Time->Sync(30.0f, false);
    double slept = 0.0;
    for (double sleep : m_Clock.Sleeps())
    {
        EXPECT_LE(sleep, frame);
        slept += sleep;
    }
    // The total is bounded as well, at about 0.1 seconds, because many short sleeps could pass the
    // check on single sleeps and still add up to five seconds.
    EXPECT_LE(slept, 3 * frame);
}

TEST_F(TimeManagerTest, SyncGivesUpOnAClockThatDoesNotMove)
{
    m_Time->Sync(60.0f, false);
    m_Clock.Advance(0.001);
    // With the clock standing still during sleeps, a loop that waits for a target time would not
    // end. Reaching the next check shows that Sync gave up.
    m_Clock.FreezeDuringSleep();
    m_Time->Sync(60.0f, false);
    EXPECT_EQ(m_Time->GetLastSyncTime(), m_Clock.Now());
}

TEST(RealTimeClock, IsMonotonicAndSleepsRoughlyAsAsked)
{
    const double start = GetTimeSinceStartup();
    double previous = start;
    for (int i = 0; i < 1000; ++i)
    {
        const double now = GetTimeSinceStartup();
        // Two readings may be equal when the clock is read faster than it ticks, so only a step
        // backwards fails.
        EXPECT_GE(now, previous);
        previous = now;
    }
    SleepRealTime(0.002);
    // There is no upper bound, since the system may wake a thread late.
    EXPECT_GE(GetTimeSinceStartup() - start, 0.002);
    // A negative duration must simply return.
    SleepRealTime(-1.0);
}
} // namespace
