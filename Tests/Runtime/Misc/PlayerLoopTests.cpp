/*
 * Checks the order of the steps in one frame, the repetition of the fixed steps, and the flags and
 * hooks that steer the engine's own steps. The tests put recorders into the global callback table,
 * set up the time manager so that the number of fixed steps is known, run PlayerLoop and compare
 * the recorded names. Some tests fill the table by hand and others let InitPlayerLoopCallbacks
 * install the engine's steps. The table, flags and managers are global, so the fixture resets them
 * around each test.
 */
#include "Runtime/Misc/PlayerLoop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/PlayerLoopCallbacks.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Tests/Runtime/BaseClasses/LogCapture.h"
#include "Tests/Runtime/BaseClasses/ObjectTestSupport.h"
#include "Tests/Runtime/Input/FakeRealTime.h"
#include "Tests/Runtime/Misc/EngineStateGuards.h"

namespace
{
using Step = PlayerLoopCallbacks::Step;
using Position = Step PlayerLoopCallbacks::*;

// Names in the order in which the steps ran. SetUp clears it, and a test that runs several frames
// clears it between them.
std::vector<std::string> gCalls;

// Pairs a slot of the callback table with its name, so that the same tables both install the
// recorders and give the expected order.
struct NamedPosition
{
    // A pointer to member, applied to the global table when the recorders are installed.
    Position position;
    const char* name;
};

// Every step of one frame in the order the frame runs them, transcribed from the engine's schedule:
// before the fixed steps, the fixed steps (once per fixed step), after them.
const NamedPosition kBeforeFixed[] = {
    {&PlayerLoopCallbacks::UpdateTime, "UpdateTime"},
    {&PlayerLoopCallbacks::AsyncUploadTimeSlice, "AsyncUploadTimeSlice"},
    {&PlayerLoopCallbacks::InitializationVREarlyUpdate, "InitializationVREarlyUpdate"},
    {&PlayerLoopCallbacks::PollPlayerConnection, "PollPlayerConnection"},
    {&PlayerLoopCallbacks::ProfilerStartFrame, "ProfilerStartFrame"},
    {&PlayerLoopCallbacks::GpuTimestampSample, "GpuTimestampSample"},
    {&PlayerLoopCallbacks::ExecuteMainThreadJobs, "ExecuteMainThreadJobs"},
    {&PlayerLoopCallbacks::UpdateCursorInsideWindow, "UpdateCursorInsideWindow"},
    {&PlayerLoopCallbacks::PresentBeforeUpdate, "PresentBeforeUpdate"},
    {&PlayerLoopCallbacks::ResetFrameStatsBeforeUpdate, "ResetFrameStatsBeforeUpdate"},
    {&PlayerLoopCallbacks::UpdateWebStreams, "UpdateWebStreams"},
    {&PlayerLoopCallbacks::UpdatePreloading, "UpdatePreloading"},
    {&PlayerLoopCallbacks::NotifyInvisibleRenderers, "NotifyInvisibleRenderers"},
    {&PlayerLoopCallbacks::CleanupUnusedCachedData, "CleanupUnusedCachedData"},
    {&PlayerLoopCallbacks::UpdateCanvasRectTransformEarly, "UpdateCanvasRectTransformEarly"},
    {&PlayerLoopCallbacks::ProcessInput, "ProcessInput"},
    {&PlayerLoopCallbacks::VRUpdate, "VRUpdate"},
    {&PlayerLoopCallbacks::DelayedCallsStartup, "DelayedCallsStartup"},
    {&PlayerLoopCallbacks::DirectorAdvanceTime, "DirectorAdvanceTime"},
    {&PlayerLoopCallbacks::ResetInterpolatedTransforms, "ResetInterpolatedTransforms"},
};
// The loop runs this whole group once for each fixed step, so a long frame repeats it and a short
// one may skip it.
const NamedPosition kFixed[] = {
    {&PlayerLoopCallbacks::DirectorFixedAdvanceTime, "DirectorFixedAdvanceTime"},
    {&PlayerLoopCallbacks::AudioFixedUpdate, "AudioFixedUpdate"},
    {&PlayerLoopCallbacks::FixedUpdateBehaviours, "FixedUpdateBehaviours"},
    {&PlayerLoopCallbacks::DirectorFixedStage0, "DirectorFixedStage0"},
    {&PlayerLoopCallbacks::LegacyAnimationFixedUpdate, "LegacyAnimationFixedUpdate"},
    {&PlayerLoopCallbacks::VRFixedUpdate, "VRFixedUpdate"},
    {&PlayerLoopCallbacks::PhysicsFixedUpdate, "PhysicsFixedUpdate"},
    {&PlayerLoopCallbacks::Physics2DFixedUpdate, "Physics2DFixedUpdate"},
    {&PlayerLoopCallbacks::DirectorFixedStage1, "DirectorFixedStage1"},
    {&PlayerLoopCallbacks::DelayedCallsFixed, "DelayedCallsFixed"},
};
// Runs once per frame. The last entry, ResetFrameStatsAfterPresent, also serves another test as
// the mark that a frame reached its end.
const NamedPosition kAfterFixed[] = {
    {&PlayerLoopCallbacks::PhysicsUpdate, "PhysicsUpdate"},
    {&PlayerLoopCallbacks::Physics2DUpdate, "Physics2DUpdate"},
    {&PlayerLoopCallbacks::RememberTextFieldInput, "RememberTextFieldInput"},
    {&PlayerLoopCallbacks::SendQueuedGUIEvents, "SendQueuedGUIEvents"},
    {&PlayerLoopCallbacks::SendMouseEvents, "SendMouseEvents"},
    {&PlayerLoopCallbacks::NavMeshUpdate, "NavMeshUpdate"},
    {&PlayerLoopCallbacks::SpeedTreeWindUpdate, "SpeedTreeWindUpdate"},
    {&PlayerLoopCallbacks::UpdateBehaviours, "UpdateBehaviours"},
    {&PlayerLoopCallbacks::DirectorStage2, "DirectorStage2"},
    {&PlayerLoopCallbacks::DelayedCallsUpdate, "DelayedCallsUpdate"},
    {&PlayerLoopCallbacks::NavMeshPostScriptUpdate, "NavMeshPostScriptUpdate"},
    {&PlayerLoopCallbacks::DirectorStage3, "DirectorStage3"},
    {&PlayerLoopCallbacks::LegacyAnimationUpdate, "LegacyAnimationUpdate"},
    {&PlayerLoopCallbacks::DirectorStage4, "DirectorStage4"},
    {&PlayerLoopCallbacks::NetworkManagerUpdate, "NetworkManagerUpdate"},
    {&PlayerLoopCallbacks::MasterServerUpdate, "MasterServerUpdate"},
    {&PlayerLoopCallbacks::NexoUpdate, "NexoUpdate"},
    {&PlayerLoopCallbacks::EndGraphicsJobsLate, "EndGraphicsJobsLate"},
    {&PlayerLoopCallbacks::ParticleSystemBeginUpdateAll, "ParticleSystemBeginUpdateAll"},
    {&PlayerLoopCallbacks::LateUpdateBehaviours, "LateUpdateBehaviours"},
    {&PlayerLoopCallbacks::SendFrameStarted, "SendFrameStarted"},
    {&PlayerLoopCallbacks::DirectorStage5, "DirectorStage5"},
    {&PlayerLoopCallbacks::DelayedCallsLateUpdate, "DelayedCallsLateUpdate"},
    {&PlayerLoopCallbacks::UpdateCanvasRectTransformLate, "UpdateCanvasRectTransformLate"},
    {&PlayerLoopCallbacks::UpdateCanvases, "UpdateCanvases"},
    {&PlayerLoopCallbacks::AudioUpdate, "AudioUpdate"},
    {&PlayerLoopCallbacks::LegacyParticlesUpdate, "LegacyParticlesUpdate"},
    {&PlayerLoopCallbacks::ClothUpdate, "ClothUpdate"},
    {&PlayerLoopCallbacks::ParticleSystemEndUpdateAll, "ParticleSystemEndUpdateAll"},
    {&PlayerLoopCallbacks::UpdateAllRenderers, "UpdateAllRenderers"},
    {&PlayerLoopCallbacks::UpdateSkinnedMeshes, "UpdateSkinnedMeshes"},
    {&PlayerLoopCallbacks::ProcessWebSendMessages, "ProcessWebSendMessages"},
    {&PlayerLoopCallbacks::ExecuteOneMainThreadJob, "ExecuteOneMainThreadJob"},
    {&PlayerLoopCallbacks::EmitCanvasGeometry, "EmitCanvasGeometry"},
    {&PlayerLoopCallbacks::RenderFrame, "RenderFrame"},
    {&PlayerLoopCallbacks::BatchModeUpdate, "BatchModeUpdate"},
    {&PlayerLoopCallbacks::SendFrameComplete, "SendFrameComplete"},
    {&PlayerLoopCallbacks::UpdateCaptureScreenshot, "UpdateCaptureScreenshot"},
    {&PlayerLoopCallbacks::EndFrameAndPresent, "EndFrameAndPresent"},
    {&PlayerLoopCallbacks::ClearIntermediateRenderers, "ClearIntermediateRenderers"},
    {&PlayerLoopCallbacks::SendFramePostPresent, "SendFramePostPresent"},
    {&PlayerLoopCallbacks::ApplyRequestedResolution, "ApplyRequestedResolution"},
    {&PlayerLoopCallbacks::InputEndFrame, "InputEndFrame"},
    {&PlayerLoopCallbacks::ClearGUIEvents, "ClearGUIEvents"},
    {&PlayerLoopCallbacks::HandleShadersWithErrors, "HandleShadersWithErrors"},
    {&PlayerLoopCallbacks::ResetInputAxesForTextField, "ResetInputAxesForTextField"},
    {&PlayerLoopCallbacks::ProfilerEndFrameStats, "ProfilerEndFrameStats"},
    {&PlayerLoopCallbacks::MemoryFrameMaintenance, "MemoryFrameMaintenance"},
    {&PlayerLoopCallbacks::ResetFrameStatsAfterPresent, "ResetFrameStatsAfterPresent"},
};

constexpr size_t kBeforeCount = std::size(kBeforeFixed);
constexpr size_t kFixedCount = std::size(kFixed);
constexpr size_t kAfterCount = std::size(kAfterFixed);
// The three tables are numbered as one sequence, so a new row in one of them gets its recorder
// without further changes.
constexpr size_t kStepCount = kBeforeCount + kFixedCount + kAfterCount;

// Maps a running index over the three tables to a name. With 20 rows before the fixed steps and 10
// in them, index 20 is DirectorFixedAdvanceTime and index 30 is PhysicsUpdate. The index must be
// below kStepCount, as the last table is read without a check.
const char* StepName(size_t index)
{
    if (index < kBeforeCount)
        return kBeforeFixed[index].name;
    index -= kBeforeCount;
    if (index < kFixedCount)
        return kFixed[index].name;
    return kAfterFixed[index - kFixedCount].name;
}

// A step gets no argument that tells it where it was called from, so the index is a template
// parameter and each position has a function of its own.
template <size_t Index>
void Record()
{
    gCalls.push_back(StepName(Index));
}

// Needs exactly kStepCount indices: the three loops below take one recorder for each row.
template <size_t... Indices>
void FillAll(std::index_sequence<Indices...>)
{
    const Step recorders[] = {&Record<Indices>...};
    size_t i = 0;
    // The loops must visit the tables in the same order as StepName, or the recorders would report
    // the names of other positions.
    for (const NamedPosition& at : kBeforeFixed)
        gPlayerLoopCallbacks.*at.position = recorders[i++];
    for (const NamedPosition& at : kFixed)
        gPlayerLoopCallbacks.*at.position = recorders[i++];
    for (const NamedPosition& at : kAfterFixed)
        gPlayerLoopCallbacks.*at.position = recorders[i++];
}

class PlayerLoopTest : public testing::Test
{
protected:
    void SetUp() override
    {
        EnsureObjectModelForTests();
        // Empty slots are skipped by the loop, so a test sees just the steps it installs itself.
        ClearPlayerLoopCallbacks();
        gCalls.clear();
        SetIsWorldPlaying(true);
        SetNeedToPerformRendering(true);
        SetIsBatchMode(false);
    }
    // Puts the flags back to fixed values rather than saved ones. It runs before the fixture's
    // members are destroyed, so the callbacks are gone before the managers they may use.
    void TearDown() override
    {
        ClearPlayerLoopCallbacks();
        SetIsWorldPlaying(true);
        SetNeedToPerformRendering(true);
        SetHasFrameToPresent(true);
        SetIsFirstFrame(true);
        // Releases the screen that a test may have installed.
        ReleaseScreenManager();
    }

    // Built before SetUp and the test body run, so it notes the slots before a time manager or
    // delayed call manager is made on first use.
    ManagerSlotsGuard m_Managers{ManagerContext::kTimeManager, ManagerContext::kDelayedCallManager};

    // Puts the time manager where the next frame of `seconds` runs exactly `fixedSteps` fixed steps.
    void PrepareFrame(TimeManager& time, double seconds)
    {
        // Starts from a known time, then uses up the first two updates together with the fixed
        // steps they bring. Without that, leftover fixed steps would run in the measured frame.
        time.ResetTime(true);
        m_Clock.Advance(0.0);
        time.Update();
        while (time.StepFixedTime())
        {
        }
        time.Update(); // the nominal 0.02 s after the reset
        while (time.StepFixedTime())
        {
        }
        // Moves just the fake clock. The time manager sees the change at its next Update, which is
        // the one inside the measured frame.
        m_Clock.Advance(seconds);
    }

    // Stands in for real time, so frame lengths do not depend on the speed of the machine.
    FakeRealTime m_Clock;
};

TEST_F(PlayerLoopTest, OneFrameWithOneFixedStepCallsEveryPositionInOrder)
{
    // Fills UpdateTime as well, which is replaced further down by a version that also moves the
    // time.
    FillAll(std::make_index_sequence<kStepCount>());
    TimeManager& time = GetTimeManager();
    PrepareFrame(time, 0.0);
    // The recorder in UpdateTime does not advance time, so this frame's time moves here: one fixed step.
    gPlayerLoopCallbacks.UpdateTime = []
    {
        gCalls.push_back("UpdateTime");
        // The manager is fetched again because the lambda captures nothing.
        GetTimeManager().SetTime(GetTimeManager().GetDynamicTime() + 0.025);
    };
    PlayerLoop();

    std::vector<std::string> expected;
    // One fixed step means that the middle table appears once, so the expected frame is simply the
    // three tables in a row.
    for (const NamedPosition& at : kBeforeFixed)
        expected.push_back(at.name);
    for (const NamedPosition& at : kFixed)
        expected.push_back(at.name);
    for (const NamedPosition& at : kAfterFixed)
        expected.push_back(at.name);
    EXPECT_EQ(gCalls, expected);
    // The mark for a running frame must be cleared at the end, or the next frame would be taken
    // for a recursive call.
    EXPECT_FALSE(IsInsidePlayerLoop());
}

TEST_F(PlayerLoopTest, FixedStepsRepeatAndEmptyPositionsAreSkipped)
{
    gPlayerLoopCallbacks.UpdateTime = []
    {
        gCalls.push_back("UpdateTime");
        // 0.065 s has room for three fixed steps, where the 0.025 s of the test above has room for
        // one.
        GetTimeManager().SetTime(GetTimeManager().GetDynamicTime() + 0.065);
    };
    gPlayerLoopCallbacks.PhysicsFixedUpdate = [] { gCalls.push_back("Physics"); };
    gPlayerLoopCallbacks.UpdateBehaviours = [] { gCalls.push_back("Update"); };
    // Calls the time manager directly and not the table, so the UpdateTime recorder installed
    // above is not triggered yet.
    PrepareFrame(GetTimeManager(), 0.0);
    PlayerLoop();
    const std::vector<std::string> expected = {"UpdateTime", "Physics", "Physics", "Physics", "Update"};
    EXPECT_EQ(gCalls, expected);
    // After the fixed steps the active clock is the frame's again.
    EXPECT_FALSE(GetTimeManager().IsUsingFixedTimeStep());
    // Steps after the fixed ones must read the frame's time, not the time of the last fixed step.
    EXPECT_EQ(GetTimeManager().GetCurTime(), GetTimeManager().GetDynamicTime());
}

TEST_F(PlayerLoopTest, ARecursiveCallIsRefusedAndTheOuterFrameContinues)
{
    gPlayerLoopCallbacks.UpdateBehaviours = []
    {
        gCalls.push_back("outer");
        EXPECT_TRUE(IsInsidePlayerLoop());
        // The inner call has to return without running a step. If it ran a frame, UpdateBehaviours
        // would call PlayerLoop again without end.
        PlayerLoop();
    };
    // Sits in the last slot of the frame, so "end" shows that the outer frame went on after the
    // refused call.
    gPlayerLoopCallbacks.ResetFrameStatsAfterPresent = [] { gCalls.push_back("end"); };
    LogCapture log;
    PlayerLoop();
    EXPECT_TRUE(log.Contains("An abnormal situation has occurred: the PlayerLoop internal function has been "
                             "called recursively."));
    const std::vector<std::string> expected = {"outer", "end"};
    EXPECT_EQ(gCalls, expected);
    EXPECT_FALSE(IsInsidePlayerLoop());
}

// The tag is a local array of the test, so the return value asks the manager to keep its hands off
// it.
CallObjectState RecordDelayedCall(Object*, void* tag)
{
    gCalls.push_back(static_cast<const char*>(tag));
    return kCallObjectStateKeepUserData;
}

// The engine's own steps skip their work when the world is not playing or nothing is rendered.
TEST_F(PlayerLoopTest, CoreStepsHonourThePlayingAndRenderingFlags)
{
    struct Case
    {
        bool playing;
        bool rendering;
        std::vector<std::string> expected;
    };
    // A world that is not playing loses just the fixed call. Without rendering, the end of frame
    // call and both VR hooks are dropped. The startup and frame calls run in each case, and
    // "frame" appears twice because two steps, update and late update, run that kind of call.
    const Case cases[] = {
        {true, true, {"startup", "fixed", "frame", "frame", "end of frame", "vr after", "vr post present"}},
        {false, true, {"startup", "frame", "frame", "end of frame", "vr after", "vr post present"}},
        {true, false, {"startup", "fixed", "frame", "frame"}},
        {false, false, {"startup", "frame", "frame"}},
    };
    for (const Case& c : cases)
    {
        // The table is emptied and filled again for each case, and the hooks follow because the
        // clearing would remove them.
        ClearPlayerLoopCallbacks();
        InitPlayerLoopCallbacks();
        gPlayerLoopCallbacks.VRAfterRendering = [] { gCalls.push_back("vr after"); };
        gPlayerLoopCallbacks.VRPostPresent = [] { gCalls.push_back("vr post present"); };
        gCalls.clear();
        SetIsWorldPlaying(c.playing);
        SetNeedToPerformRendering(c.rendering);
        // A frame of 0.025 s: one fixed step.
        PrepareFrame(GetTimeManager(), 0.025);
        DelayedCallManager& calls = GetDelayedCallManager();
        // Drops calls that are still waiting, so that the frame sees just the four added below.
        calls.ClearAll();
        Object* target = CreateObjectFromCode<TestObject>();
        // Arrays and not literals, because the user data is a non-const void pointer. They must
        // live until PlayerLoop has returned.
        char startup[] = "startup", fixed[] = "fixed", frame[] = "frame", endOfFrame[] = "end of frame";
        calls.CallDelayed(&RecordDelayedCall, target, 0.0f, startup, 0.0f, nullptr, kDelayedCallStartup);
        calls.CallDelayed(&RecordDelayedCall, target, 0.0f, fixed, 0.0f, nullptr, kDelayedCallFixedStep);
        // Repeating, so that both per-frame steps see it.
        calls.CallDelayed(&RecordDelayedCall, target, 0.0f, frame, 1e-6f, nullptr, kDelayedCallFrame);
        calls.CallDelayed(&RecordDelayedCall, target, 0.0f, endOfFrame, 0.0f, nullptr,
                          kDelayedCallEndOfFrame);
        PlayerLoop();
        // The repeating call is still waiting, and so are those whose step was skipped. They are
        // removed before their target is destroyed, so none reaches the next case.
        calls.ClearAll();
        DestroySingleObject(target);
        EXPECT_EQ(gCalls, c.expected) << "playing " << c.playing << ", rendering " << c.rendering;
    }
}

// A screen without a real display: it accepts each mode at once and stores the values, so a test
// can read what the loop asked for.
class CountingScreen : public ScreenManager
{
public:
    bool SetResolutionImmediate(int width, int height, bool fullscreen, int refreshRate) override
    {
        m_Width = width;
        m_Height = height;
        m_IsFullscreen = fullscreen;
        m_Refresh = refreshRate;
        return true;
    }
    // Reports a constant 50 as the refresh rate, unlike m_Refresh, which starts at 0. A 50 in
    // m_Refresh therefore shows that the value was taken from here.
    Resolution GetCurrentResolution() const override { return Resolution{m_Width, m_Height, 50}; }
    int GetWidth() const override { return m_Width; }
    int GetHeight() const override { return m_Height; }

    int m_Width = 640;
    int m_Height = 480;
    int m_Refresh = 0;
};

TEST_F(PlayerLoopTest, AnAppliedResolutionRequestDropsTheFrameToPresent)
{
    InitPlayerLoopCallbacks();
    CountingScreen* screen = ZELTA_NEW(CountingScreen, kMemManager)();
    InitScreenManager(screen);
    // The flags start out opposite to what a resolution change sets. The first frame has no
    // request and must leave them alone, so the change after the second frame can come only from
    // the request.
    SetHasFrameToPresent(true);
    SetIsFirstFrame(false);
    PlayerLoop();
    EXPECT_TRUE(HasFrameToPresent());
    EXPECT_FALSE(IsFirstFrame());

    // Asks for the window mode alone, which leaves width, height and refresh rate to be filled in
    // by the screen manager.
    screen->RequestSetFullscreen(false);
    PlayerLoop();
    EXPECT_FALSE(HasFrameToPresent());
    EXPECT_TRUE(IsFirstFrame());
    // Unrequested values keep the current ones, the refresh rate the current resolution's.
    EXPECT_EQ(screen->m_Width, 640);
    EXPECT_EQ(screen->m_Height, 480);
    EXPECT_FALSE(screen->IsFullscreen());
    EXPECT_EQ(screen->m_Refresh, 50);
    // The request is used up when it is applied, so the next frame does not change the mode again.
    EXPECT_FALSE(screen->HasResolutionRequest());
}

// These hooks are not steps of the schedule: the engine's own steps call them, so
// InitPlayerLoopCallbacks has to install those first.
TEST_F(PlayerLoopTest, HooksAreCalledFromTheirSteps)
{
    InitPlayerLoopCallbacks();
    gPlayerLoopCallbacks.CanvasAlignWithCamera = [] { gCalls.push_back("align"); };
    gPlayerLoopCallbacks.CanvasWillRender = [] { gCalls.push_back("will render"); };
    gPlayerLoopCallbacks.EmitCanvasGeometryMode2 = [] { gCalls.push_back("mode 2"); };
    gPlayerLoopCallbacks.EmitCanvasGeometryMode1 = [] { gCalls.push_back("mode 1"); };
    gPlayerLoopCallbacks.VRBeforeRendering = [] { gCalls.push_back("vr before"); };
    gPlayerLoopCallbacks.TextMeshGarbageCollect = [] { gCalls.push_back("text gc"); };
    PlayerLoop();
    // This is the order within the frame, which differs from the order in which the hooks were
    // assigned above.
    const std::vector<std::string> expected = {"text gc",     "vr before", "align",
                                               "will render", "mode 2",    "mode 1"};
    EXPECT_EQ(gCalls, expected);
}

TEST(PlayerLoopFrameRate, ActualTargetFrameRateFollowsTheTargetWithinLimits)
{
    struct Case
    {
        int target;
        float expected;
    };
    // Zero and negative targets mean no limit and give -1. Positive ones pass unchanged up to
    // 1000, so 5000 is cut to 1000.
    const Case cases[] = {{-1, -1.0f}, {0, -1.0f}, {30, 30.0f}, {1000, 1000.0f}, {5000, 1000.0f}};
    for (const Case& c : cases)
    {
        SetTargetFrameRate(c.target);
        // The getter returns the value as it was set, as the limits apply just to the actual rate.
        EXPECT_EQ(GetTargetFrameRate(), c.target);
        EXPECT_EQ(GetActualTargetFrameRate(), c.expected) << c.target;
    }
    // This test has no fixture to reset the global target, so it does so itself.
    SetTargetFrameRate(-1);
}
} // namespace
