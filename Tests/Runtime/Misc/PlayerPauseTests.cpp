/*
 * Drives the player pause state through its transitions and checks the side effects by their
 * order. The fixture puts its own build settings object in the manager slot and hooks audio, input
 * and the pause callback, so that each hook appends a number to one shared list. A test then
 * requests a state and compares the state and the list with what it expects. The hooks and slots
 * are global, so teardown puts them back for the next test.
 */
#include "Runtime/Misc/PlayerPause.h"

#include <gtest/gtest.h>

#include <vector>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/GlobalCallbacks.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Tests/Runtime/BaseClasses/ObjectTestSupport.h"
#include "Tests/Runtime/Input/FakeRealTime.h"
#include "Tests/Runtime/Misc/EngineStateGuards.h"

namespace
{
// Global because the hooks are captureless functions that cannot reach the fixture. Codes: 10 and
// 11 for audio, 20 for an input reset, 30 and 31 for the listener, the higher of each pair meaning
// paused.
std::vector<int> gEvents;

class PlayerPauseTest : public testing::Test
{
protected:
    void SetUp() override
    {
        EnsureObjectModelForTests();
        gEvents.clear();
        SetPlayerPauseDirect(kPlayerRunning);
        m_PreviousBuild = GetManagerFromContext(ManagerContext::kBuildSettings);
        m_Build = CreateObjectFromCode<BuildSettings>(kAwakeDefault);
        SetManagerPtrInContext(ManagerContext::kBuildSettings, m_Build);
        GetPlayerPauseHandlers().setAudioPause = [](bool paused) { gEvents.push_back(paused ? 11 : 10); };
        GetPlayerPauseHandlers().resetInput = [] { gEvents.push_back(20); };
        GlobalCallbacks::Get().playerPauseChanged.Register(&Changed);
        InitScreenManager();
    }
    void TearDown() override
    {
        GlobalCallbacks::Get().playerPauseChanged.Unregister(&Changed);
        GetPlayerPauseHandlers() = PlayerPauseHandlers();
        // The slot gets its old pointer back before the object is destroyed, so the context never
        // points at a dead object.
        SetManagerPtrInContext(ManagerContext::kBuildSettings, m_PreviousBuild);
        DestroySingleObject(m_Build);
        SetPlayerPauseDirect(kPlayerRunning);
        ReleaseScreenManager();
    }
    static void Changed(bool paused) { gEvents.push_back(paused ? 31 : 30); }

    ManagerSlotsGuard m_Managers{ManagerContext::kTimeManager, ManagerContext::kDelayedCallManager};
    FakeRealTime m_Clock;
    BuildSettings* m_Build = nullptr;
    Object* m_PreviousBuild = nullptr;
};

TEST_F(PlayerPauseTest, PausingTellsAudioTimeAndListenersAndResumingResetsInput)
{
    TimeManager& time = GetTimeManager();
    time.ResetTime(true);
    time.Update();
    time.Update();
    SetPlayerPause(kPlayerPausing, true);
    EXPECT_EQ(GetPlayerPause(), kPlayerPausing);
    EXPECT_EQ(gEvents, std::vector<int>{11}); // no listeners for the request itself
    SetPlayerPause(kPlayerPaused, true);
    EXPECT_EQ(GetPlayerPause(), kPlayerPaused);
    EXPECT_FALSE(GetScreenManager().GetCursorInsideWindow());
    EXPECT_FALSE(GetScreenManager().GetAllowCursorLock());
    // A request while paused changes nothing.
    SetPlayerPause(kPlayerPausing, true);
    EXPECT_EQ(GetPlayerPause(), kPlayerPaused);
    // The long pause does not become game time.
    m_Clock.Advance(100.0);
    SetPlayerPause(kPlayerRunning, false);
    // The pausing request gives 11, entering the pause gives 11 and 31, the ignored request
    // nothing, and resuming 10 and 20. No 30 appears, since the resume passes false as the second
    // argument.
    const std::vector<int> expected = {11, 11, 31, 10, 20};
    EXPECT_EQ(gEvents, expected);
    const double before = time.GetCurTime();
    time.Update();
    EXPECT_NEAR(time.GetCurTime() - before, 0.02, 1e-6);
}

TEST_F(PlayerPauseTest, NothingHappensWithoutBuildSettings)
{
    SetManagerPtrInContext(ManagerContext::kBuildSettings, nullptr);
    SetPlayerPause(kPlayerPaused, true);
    SetPlayerFocus(false);
    EXPECT_EQ(GetPlayerPause(), kPlayerRunning);
    EXPECT_TRUE(gEvents.empty());
    SetManagerPtrInContext(ManagerContext::kBuildSettings, m_Build);
    // The same call that left no trace above now records 20, so the silence came from the empty
    // slot.
    SetPlayerFocus(false);
    EXPECT_EQ(gEvents, std::vector<int>{20});
}

TEST_F(PlayerPauseTest, RunningInBackgroundResumesThePlayer)
{
    Object* previous = GetManagerFromContext(ManagerContext::kPlayerSettings);
    PlayerSettings* settings = CreateObjectFromCode<PlayerSettings>(kAwakeDefault);
    SetManagerPtrInContext(ManagerContext::kPlayerSettings, settings);
    EXPECT_FALSE(GetPlayerShouldRunInBackground());
    SetPlayerPause(kPlayerPaused, false);
    // Turning the setting on is enough to leave the pause; no call here asks for the running
    // state.
    SetPlayerSettingsRunInBackground(true);
    EXPECT_TRUE(GetPlayerShouldRunInBackground());
    EXPECT_EQ(GetPlayerPause(), kPlayerRunning);
    SetManagerPtrInContext(ManagerContext::kPlayerSettings, previous);
    DestroySingleObject(settings);
}
} // namespace
