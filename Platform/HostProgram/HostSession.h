#pragma once
// The host's helper threads around one Game_Main call: the quit watcher (--frames, --seconds), the
// screenshot request with its own timeout (--screenshot) and the key replay (--input). They only start
// once the player is about to run and stop before the library could go away.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "Platform/HostProgram/HostOptions.h"
#include "Platform/HostProgram/InputScript.h"
#include "Platform/HostProgram/PlayerLibrary.h"

class HostSession
{
public:
    HostSession(const HostOptions& options, const PlayerLibrary& library, const InputScript& script);
    ~HostSession();

    // Call right before Game_Main.
    void Start();
    // Call right after Game_Main returns. False when a helper failed (the message is printed). When the
    // player is still inside GetScreenshotFilePath the process cannot safely unload it: `stuck` is set.
    bool Finish(bool& stuck);

private:
    using Clock = std::chrono::steady_clock;

    uint64_t FramesSinceStart() const;
    double SecondsSinceStart() const { return std::chrono::duration<double>(Clock::now() - m_Start).count(); }
    // Quit once, and never after Game_Main has returned. Expects m_Mutex to be held.
    void QuitLocked();
    void Fail(const char* format, ...) __attribute__((format(printf, 2, 3)));

    void WatchLoop();
    void ReplayLoop();
    void ScreenshotLoop();
    bool CopyScreenshot(const char* from);

    const HostOptions& m_Options;
    const PlayerLibrary& m_Library;
    const InputScript& m_Script;
    Clock::time_point m_Start;
    uint64_t m_FirstFrame = 0;

    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    bool m_Done = false;
    bool m_QuitCalled = false;
    bool m_Failed = false;
    bool m_ScreenshotRequested = false;
    bool m_ScreenshotAnswered = false;
    Clock::time_point m_ScreenshotRequestTime;

    std::thread m_Watcher;
    std::thread m_Replay;
    std::thread m_Screenshot;
};
