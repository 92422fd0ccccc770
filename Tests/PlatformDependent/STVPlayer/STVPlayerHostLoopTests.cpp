// The host loop's pause handling: while paused only the whilePaused callbacks run (no frame, so game
// time stands), a pause request still runs one whole frame, and a host Quit ends the loop. And its
// throttle to the target frame rate, on a clock of the test's own.
#include <gtest/gtest.h>

#include <vector>

#include "PlatformDependent/STVPlayer/STVPlayerHostLoop.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/ObjectCreation.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/GlobalCallbacks.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/PlayerLoopCallbacks.h"
#include "Runtime/Misc/PlayerPause.h"
#include "Runtime/Misc/PlayerQuit.h"
#include "Runtime/Misc/SplashScreen.h"
#include "Tests/Runtime/BaseClasses/ObjectTestSupport.h"
#include "Tests/Runtime/Misc/EngineStateGuards.h"

namespace
{
int s_Frames = 0;
int s_PausedCalls = 0;
int s_QuitAfterPausedCalls = 0;

// The test's clock: frames take kFrameWork seconds of it, the throttle's sleeps move it on.
constexpr double kFrameWork = 0.004;
double s_Now = 0.0;
int s_QuitAfterFrames = 0;
std::vector<double> s_FrameTimes;

double FakeNow()
{
    return s_Now;
}

void FakeSleep(double seconds)
{
    s_Now += seconds;
}

void CountFrame()
{
    ++s_Frames;
    s_FrameTimes.push_back(s_Now);
    s_Now += kFrameWork;
    if (s_Frames == s_QuitAfterFrames)
        RequestPlayerQuitFromHost();
}

void CountPaused()
{
    if (++s_PausedCalls == s_QuitAfterPausedCalls)
        RequestPlayerQuitFromHost();
}

class HostLoop : public testing::Test
{
protected:
    void SetUp() override
    {
        EnsureObjectModelForTests(); // a pause that takes effect tells every object
        // A pause takes effect only in a player that loaded its build settings.
        SetManagerPtrInContext(ManagerContext::kBuildSettings,
                               CreateObjectFromCode<BuildSettings>(kAwakeDefault, kMemBaseObject));
        m_SavedSteps = gPlayerLoopCallbacks;
        // The engine's own steps (the clock among them), and a counter where no core step sits.
        gPlayerLoopCallbacks = PlayerLoopCallbacks();
        InitPlayerLoopCallbacks();
        gPlayerLoopCallbacks.PresentBeforeUpdate = &CountFrame;
        m_SavedSplash = gShowingSplashScreen;
        gShowingSplashScreen = 2; // the first scene is loaded
        s_Frames = 0;
        s_PausedCalls = 0;
        s_QuitAfterFrames = 0;
        s_Now = 100.0;
        s_FrameTimes.clear();
        m_SavedFrameRate = GetTargetFrameRate();
        SetHostLoopClock({&FakeNow, &FakeSleep});
        GlobalCallbacks::Get().whilePaused.Register(&CountPaused);
    }
    void TearDown() override
    {
        GlobalCallbacks::Get().whilePaused.Unregister(&CountPaused);
        SetHostLoopClock({});
        SetTargetFrameRate(m_SavedFrameRate);
        GetDelayedCallManager().SetClock(nullptr);
        gPlayerLoopCallbacks = m_SavedSteps;
        gShowingSplashScreen = m_SavedSplash;
        SetPlayerPauseDirect(kPlayerRunning);
        ResetPlayerQuitRequestFromHost();
        gAlreadyClosing = false;
    }

    // The clock and the delayed calls the frame makes on first use.
    ManagerSlotsGuard m_Managers{ManagerContext::kTimeManager, ManagerContext::kDelayedCallManager,
                                 ManagerContext::kBuildSettings};
    PlayerLoopCallbacks m_SavedSteps;
    int m_SavedSplash = 0;
    int m_SavedFrameRate = -1;
};

TEST_F(HostLoop, WhilePausedOnlyThePausedCallbacksRun)
{
    SetPlayerPauseDirect(kPlayerPaused);
    s_QuitAfterPausedCalls = 3;
    RunHostLoop();
    EXPECT_EQ(s_PausedCalls, 3);
    EXPECT_EQ(s_Frames, 0);
    EXPECT_TRUE(gAlreadyClosing) << "without an input manager the host's Quit closes at once";
}

TEST_F(HostLoop, APauseRequestRunsOneMoreFrame)
{
    SetPlayerPauseDirect(kPlayerPausing);
    s_QuitAfterPausedCalls = 2;
    RunHostLoop();
    EXPECT_EQ(s_Frames, 1);
    EXPECT_EQ(GetPlayerPause(), kPlayerPaused);
    EXPECT_EQ(s_PausedCalls, 2);
}

struct ThrottleCase
{
    int targetFrameRate;
    double frameSeconds; // from one frame's start to the next
};

// A frame shorter than 1/rate is stretched to it in 1 ms sleeps; no target (0 or below) and rates
// whose frame time is 1 ms or less leave the loop unthrottled.
const ThrottleCase kThrottleCases[] = {
    {50, 0.02}, {30, 1.0 / 30.0}, {0, kFrameWork}, {-1, kFrameWork}, {2000, kFrameWork}};

TEST_F(HostLoop, FramesAreThrottledToTheTargetFrameRate)
{
    for (const ThrottleCase& c : kThrottleCases)
    {
        s_Frames = 0;
        s_FrameTimes.clear();
        s_QuitAfterFrames = 4;
        ResetPlayerQuitRequestFromHost();
        gAlreadyClosing = false;
        SetTargetFrameRate(c.targetFrameRate);
        RunHostLoop();
        ASSERT_EQ(s_FrameTimes.size(), 4u) << c.targetFrameRate;
        for (size_t i = 1; i < s_FrameTimes.size(); ++i)
        {
            const double spacing = s_FrameTimes[i] - s_FrameTimes[i - 1];
            // Sleeps come in whole steps: at most one step past the frame time.
            EXPECT_GE(spacing, c.frameSeconds - 1e-9) << c.targetFrameRate << " frame " << i;
            EXPECT_LT(spacing, c.frameSeconds + 0.001 + 1e-9) << c.targetFrameRate << " frame " << i;
        }
    }
}

// A frame that already took longer than its budget is not delayed further.
TEST_F(HostLoop, ASlowFrameIsNotThrottled)
{
    SetTargetFrameRate(500); // 2 ms, shorter than a frame's work here
    s_QuitAfterFrames = 3;
    RunHostLoop();
    ASSERT_EQ(s_FrameTimes.size(), 3u);
    EXPECT_NEAR(s_FrameTimes[2] - s_FrameTimes[1], kFrameWork, 1e-9);
}
} // namespace
