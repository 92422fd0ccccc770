// The host asks for a screenshot from its own thread and waits until the main thread's frame has
// handled it; the queue is the only thing the two share.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Misc/CaptureScreenshot.h"

TEST(CaptureScreenshotThreaded, RequestFromAnotherThreadIsHandledByTheFrameLoop)
{
    NullGfxDevice device; // reads nothing back: every request ends as "Failed to capture screen shot"
    std::atomic<int> handled{0};
    std::atomic<bool> stop{false};
    std::thread host(
        [&]
        {
            for (int i = 0; i < 50; ++i)
            {
                QueueScreenshot("/tmp/zelta-threaded-screenshot.png", 0);
                while (IsScreenshotQueued())
                    std::this_thread::sleep_for(std::chrono::microseconds(100));
                handled.fetch_add(1);
            }
            stop = true;
        });
    while (!stop)
    {
        UpdateCaptureScreenshot(device, RectInt(0, 0, 4, 4));
        std::this_thread::yield();
    }
    host.join();
    EXPECT_EQ(handled.load(), 50);
    EXPECT_FALSE(IsScreenshotQueued());
}
