/*
 * Checks how the screen manager changes resolution, at once or through a request that waits for
 * the frame, and how it reports cursor locking. The fixture installs handlers that turn each
 * callback into a number in one shared list, so a test can compare which events came and in what
 * order. The list is emptied before each test and the handlers are reset after it.
 */
#include "Runtime/Misc/ScreenManagerSTV.h"

#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Misc/PlayerPrefs.h"
#include "Tests/Runtime/BaseClasses/LogCapture.h"

namespace
{
// Each kind of event has its own range of numbers: 0 or 1 for mouse motion, 100 plus the type for
// user events, and width * 10000 + height for a new size, so 1280x720 is 12800720.
std::vector<int> gEvents;

class ScreenTest : public testing::Test
{
protected:
    void SetUp() override
    {
        gEvents.clear();
        ScreenEventHandlers& handlers = GetScreenEventHandlers();
        handlers.setMouseMotionEvents = [](bool enabled) { gEvents.push_back(enabled ? 1 : 0); };
        handlers.pushUserEvent = [](int type) { gEvents.push_back(100 + type); };
        handlers.windowSizeChanged = [](int width, int height) { gEvents.push_back(width * 10000 + height); };
    }
    void TearDown() override { GetScreenEventHandlers() = ScreenEventHandlers(); }

    ScreenManagerSTV m_Screen;
};

TEST_F(ScreenTest, ImmediateResolutionStoresTheSizeAndThePreferences)
{
    ASSERT_TRUE(m_Screen.SetResolutionImmediate(1280, 720, true, 0));
    EXPECT_EQ(m_Screen.GetWidth(), 1280);
    EXPECT_EQ(m_Screen.GetCurrentResolution().refreshRate, 60);
    EXPECT_EQ(PlayerPrefs::GetInt("Screenmanager Resolution Width"), 1280);
    EXPECT_EQ(PlayerPrefs::GetInt("Screenmanager Resolution Height"), 720);
    EXPECT_EQ(PlayerPrefs::GetInt("Screenmanager Is Fullscreen mode", -1), 1);
    EXPECT_EQ(gEvents, std::vector<int>{1280 * 10000 + 720});
    // The same size again changes nothing.
    EXPECT_TRUE(m_Screen.SetResolutionImmediate(1280, 720, true, 30));
    EXPECT_EQ(gEvents.size(), 1u);
    EXPECT_EQ(m_Screen.GetScreenTimeout(), 0);
}

// Sizes come from scripts and from the preferences file.
TEST_F(ScreenTest, ImmediateResolutionRefusesImpossibleSizes)
{
    ASSERT_TRUE(m_Screen.SetResolutionImmediate(640, 480, false, 0));
    // One bad side is enough for a refusal. 16385 is one above the largest accepted side, which
    // the last line of the test sets in both directions.
    const std::pair<int, int> sizes[] = {{0, 480}, {640, 0}, {-1, -1}, {16385, 480}, {640, 1 << 30}};
    for (const auto& size : sizes)
    {
        LogCapture log;
        EXPECT_FALSE(m_Screen.SetResolutionImmediate(size.first, size.second, true, 0));
        EXPECT_TRUE(log.Contains("refused")) << size.first << " x " << size.second;
        // A refused call must leave the earlier size of 640x480 in place.
        EXPECT_EQ(m_Screen.GetWidth(), 640);
        EXPECT_EQ(m_Screen.GetHeight(), 480);
    }
    EXPECT_TRUE(m_Screen.SetResolutionImmediate(16384, 16384, true, 0));
}

TEST_F(ScreenTest, RequestsWaitForTheFrameAndFillInTheCurrentValues)
{
    m_Screen.SetResolutionImmediate(800, 600, true, 0);
    EXPECT_FALSE(m_Screen.SetRequestedResolution());
    // A value of -1 means keep the current one, so the height stays 600. The width also stays 800
    // until SetRequestedResolution carries the request out.
    m_Screen.RequestResolution(1024, -1, false, -1);
    EXPECT_EQ(m_Screen.GetWidth(), 800);
    EXPECT_TRUE(m_Screen.SetRequestedResolution());
    EXPECT_EQ(m_Screen.GetWidth(), 1024);
    EXPECT_EQ(m_Screen.GetHeight(), 600);
    EXPECT_FALSE(m_Screen.IsFullscreen());
    // Carrying out a request uses it up, so a second call finds nothing to do and returns false.
    EXPECT_FALSE(m_Screen.SetRequestedResolution());
    // This queues the present size again, so the next call has work to do although the width does
    // not change.
    m_Screen.ReapplyRequestedResolution();
    EXPECT_TRUE(m_Screen.HasResolutionRequest());
    EXPECT_TRUE(m_Screen.SetRequestedResolution());
    EXPECT_EQ(m_Screen.GetWidth(), 1024);
}

TEST_F(ScreenTest, LockingTheCursorTurnsMouseMotionOffOnce)
{
    m_Screen.SetLockCursor(ScreenManagerSTV::kCursorLocked);
    m_Screen.SetLockCursor(ScreenManagerSTV::kCursorLocked);
    m_Screen.SetLockCursor(0);
    m_Screen.SetLockCursor(2);
    // The first lock gives 0 and 124, and the repeated lock adds nothing. Modes 0 and 2 each
    // switch motion back on, which gives the two ones.
    const std::vector<int> expected = {0, 100 + 24, 1, 1};
    EXPECT_EQ(gEvents, expected);
    EXPECT_EQ(m_Screen.GetLockCursor(), 2);
}
} // namespace
