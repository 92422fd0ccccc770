/*
 * Passes a screenshot request from a host thread to the engine's capture queue and polls until the
 * queue is empty. The path is shared under a mutex, while the served flag and the requester count
 * are atomics. Clearing the served flag before waiting for requesters to leave makes queued
 * requests withdraw at their next poll instead of running on to their deadline.
 */
#include "PlatformDependent/STVPlayer/STVPlayerScreenshot.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <thread>

#include "Runtime/Misc/CaptureScreenshot.h"

namespace
{
// Shared between the main thread and the host's threads.
std::mutex s_PathMutex;
std::string s_ScreenshotPath;
std::atomic<bool> s_Served{false};
std::atomic<int> s_Requesters{0};

// Counts the host threads inside a request.
struct RequesterScope
{
    RequesterScope() { s_Requesters.fetch_add(1); }
    ~RequesterScope() { s_Requesters.fetch_sub(1); }
};

void CopyTerminated(char* buffer, int size, const std::string& text)
{
    if (buffer == nullptr || size <= 0)
        return;
    // One byte is kept for the terminator: with size 8, "/data/screenshot.png" is cut to the 7
    // characters "/data/s".
    const size_t length = std::min(text.size(), size_t(size) - 1);
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
}
} // namespace

void SetScreenshotStoragePath(const char* appStoragePath)
{
    std::string path =
        appStoragePath != nullptr ? std::string(appStoragePath) + "/screenshot.png" : std::string();
    std::lock_guard<std::mutex> lock(s_PathMutex);
    // The old string ends up in path and is freed after the lock is released, since locals are
    // destroyed in reverse order.
    s_ScreenshotPath.swap(path);
}

void SetScreenshotsServed(bool served)
{
    s_Served.store(served);
}

void WaitForScreenshotRequestsToLeave()
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (s_Requesters.load() != 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void RequestScreenshotFromHost(char* buffer, int size, double deadlineSeconds)
{
    // Covers each return below, so the count drops on whichever way the request ends.
    const RequesterScope inside;
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                          std::chrono::duration<double>(deadlineSeconds));
    const std::chrono::microseconds poll(1000000 / 60);
    // Emptied first, so the early returns leave the failure result in the buffer.
    CopyTerminated(buffer, size, std::string());

    // A request that comes before the loop runs waits for it, within the deadline.
    while (!s_Served.load())
    {
        if (Clock::now() >= deadline)
            return;
        std::this_thread::sleep_for(poll);
    }
    std::string path;
    {
        // Copied so that the mutex is not held during the wait and a later path change does not
        // affect this request.
        std::lock_guard<std::mutex> lock(s_PathMutex);
        path = s_ScreenshotPath;
    }
    // The file of an earlier request must not pass for this one.
    std::remove(path.c_str());
    QueueScreenshot(path, 0);
    while (IsScreenshotQueued())
    {
        if (Clock::now() >= deadline || !s_Served.load())
        {
            CancelQueuedScreenshot(path);
            return;
        }
        std::this_thread::sleep_for(poll);
    }
    struct stat written;
    if (stat(path.c_str(), &written) == 0)
        CopyTerminated(buffer, size, path);
}
