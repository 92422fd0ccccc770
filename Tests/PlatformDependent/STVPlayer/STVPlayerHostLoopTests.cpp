// The host loop's pause handling: while paused only the whilePaused callbacks run (no frame, so game
// time stands), a pause request still runs one whole frame, and a host Quit ends the loop.
#include <gtest/gtest.h>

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

void CountFrame()
{
    ++s_Frames;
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
        GlobalCallbacks::Get().whilePaused.Register(&CountPaused);
    }
    void TearDown() override
    {
        GlobalCallbacks::Get().whilePaused.Unregister(&CountPaused);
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
} // namespace
