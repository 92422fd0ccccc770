// GetScreenshotFilePath's side of the screenshot: a host thread asks, the main thread's frame captures.
// The answer is always a terminated string, a request nobody captures ends at its deadline with "",
// and an abandoned request is withdrawn rather than captured later.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "PlatformDependent/STVPlayer/STVPlayerScreenshot.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Misc/CaptureScreenshot.h"

namespace
{
// Reads back a grey screen.
class GreyScreenDevice : public NullGfxDevice
{
public:
    bool CaptureScreenshot(int, int, int width, int height, uint8_t* rgba32) override
    {
        std::memset(rgba32, 128, size_t(width) * size_t(height) * 4);
        return true;
    }
};

class HostScreenshot : public testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/zelta-host-screenshot-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Folder = pattern;
        SetScreenshotStoragePath(m_Folder.c_str());
    }
    void TearDown() override
    {
        StopFrames();
        SetScreenshotsServed(false);
        SetScreenshotStoragePath(nullptr);
        std::remove((m_Folder + "/screenshot.png").c_str());
        rmdir(m_Folder.c_str());
    }

    // The main thread's frames, each capturing what is queued.
    void StartFrames()
    {
        SetScreenshotsServed(true);
        m_Frames = std::thread(
            [this]
            {
                while (!m_Stop.load())
                {
                    UpdateCaptureScreenshot(m_Device, RectInt(0, 0, 4, 4));
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
            });
    }
    void StopFrames()
    {
        m_Stop = true;
        if (m_Frames.joinable())
            m_Frames.join();
    }

    std::string m_Folder;
    GreyScreenDevice m_Device;
    std::atomic<bool> m_Stop{false};
    std::thread m_Frames;
};

TEST_F(HostScreenshot, ThePathIsCutToTheBufferAndAlwaysTerminated)
{
    StartFrames();
    const std::string expected = m_Folder + "/screenshot.png";
    char whole[4096];
    std::memset(whole, 'x', sizeof(whole));
    RequestScreenshotFromHost(whole, int(sizeof(whole)));
    EXPECT_EQ(std::string(whole), expected);
    EXPECT_EQ(access(expected.c_str(), R_OK), 0);

    char cut[12];
    std::memset(cut, 'x', sizeof(cut));
    RequestScreenshotFromHost(cut, int(sizeof(cut)));
    EXPECT_EQ(std::string(cut), expected.substr(0, sizeof(cut) - 1));
    // No room at all: nothing is written.
    char untouched = 'x';
    RequestScreenshotFromHost(&untouched, 0);
    EXPECT_EQ(untouched, 'x');
}

TEST_F(HostScreenshot, ARequestNoFrameCapturesFailsAtItsDeadlineAndIsWithdrawn)
{
    char path[256] = "stale";
    // Before the loop serves screenshots.
    RequestScreenshotFromHost(path, int(sizeof(path)), 0.05);
    EXPECT_STREQ(path, "");
    EXPECT_FALSE(IsScreenshotQueued());

    // Served, but no frame runs.
    SetScreenshotsServed(true);
    std::strcpy(path, "stale");
    RequestScreenshotFromHost(path, int(sizeof(path)), 0.05);
    EXPECT_STREQ(path, "");
    EXPECT_FALSE(IsScreenshotQueued()) << "a late capture would write a file nobody waits for";
    EXPECT_NE(access((m_Folder + "/screenshot.png").c_str(), F_OK), 0);
}
} // namespace
