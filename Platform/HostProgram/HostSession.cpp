/*
 * Steers a running player from outside, through its exported functions and the SDL event queue.
 * Start takes the time and frame baseline and then launches the threads; Finish raises m_Done,
 * wakes them and joins them. The flags are shared under m_Mutex, and m_Changed is signalled when
 * m_Done or m_ScreenshotAnswered turns true. The screenshot thread marks its request and the
 * answer, and between the two the watcher holds back a timed quit and watches the timeout.
 */
#include "Platform/HostProgram/HostSession.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

#include "Platform/HostProgram/HostFrameClock.h"
#include "Platform/SDL/SDLEvents.h"

// Only references are kept, so the options, the library and the script must outlive the session.
// No thread runs before Start.
HostSession::HostSession(const HostOptions& options, const PlayerLibrary& library, const InputScript& script)
    : m_Options(options), m_Library(library), m_Script(script)
{
}

// Destroying a joinable std::thread ends the process through std::terminate, so once Start has
// run, Finish must run before this.
HostSession::~HostSession()
{
    // Finish joins every joinable thread; a stuck screenshot thread is left to the process exit.
    if (m_Screenshot.joinable())
        m_Screenshot.detach();
}

uint64_t HostSession::FramesSinceStart() const
{
    // Swaps made before Start do not count: with 100 at the start and 120 now, the result is 20.
    return HostPresentedFrames() - m_FirstFrame;
}

// Takes m_Mutex itself, so the caller must not hold it: the mutex is not recursive. Messages are
// cut at 511 characters.
void HostSession::Fail(const char* format, ...)
{
    char text[512];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof(text), format, arguments);
    va_end(arguments);
    std::fprintf(stderr, "zelta-tvhost: error: %s\n", text);
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Failed = true;
}

void HostSession::QuitLocked()
{
    if (m_QuitCalled || m_Done)
        return;
    // The watcher comes by about every millisecond and its quit condition stays true, so this flag
    // keeps the call to one.
    m_QuitCalled = true;
    // Called with the lock held, so Finish cannot set m_Done until Quit has returned.
    m_Library.m_Quit();
}

void HostSession::Start()
{
    // Both baselines are set before any thread exists, which lets the helpers read them without
    // further locking.
    m_Start = Clock::now();
    m_FirstFrame = HostPresentedFrames();
    // Runs even without a frame or time limit, since it also enforces the screenshot timeout.
    m_Watcher = std::thread(&HostSession::WatchLoop, this);
    if (!m_Script.empty())
        m_Replay = std::thread(&HostSession::ReplayLoop, this);
    if (!m_Options.m_ScreenshotPath.empty())
        m_Screenshot = std::thread(&HostSession::ScreenshotLoop, this);
}

void HostSession::WatchLoop()
{
    // A negative limit means not asked. Testing that first also matters for the cast below, where
    // -1 would turn into a huge count. A limit of 0 is met at the first poll.
    const bool byFrames = m_Options.m_QuitAfterFrames >= 0;
    const bool bySeconds = m_Options.m_QuitAfterSeconds >= 0.0;
    std::unique_lock<std::mutex> lock(m_Mutex);
    while (!m_Done)
    {
        // Frames are polled: the player has no frame callback for its host, only the swaps it presents.
        m_Changed.wait_for(lock, std::chrono::milliseconds(1));
        if (m_Done)
            break;
        // A screenshot already asked for is waited for (up to its own timeout below) before a timed
        // quit: a player that quits with the request pending would leave it unanswered.
        const bool screenshotPending = m_ScreenshotRequested && !m_ScreenshotAnswered;
        // With a 5 s limit, a request made at 2 s and a 10 s timeout, nothing happens at 5 s while
        // the answer is pending. An answer at 6 s lets the next poll quit; without one the branch
        // below fails the run at 12 s.
        if (!screenshotPending &&
            ((byFrames && FramesSinceStart() >= static_cast<uint64_t>(m_Options.m_QuitAfterFrames)) ||
             (bySeconds && SecondsSinceStart() >= m_Options.m_QuitAfterSeconds)))
            QuitLocked();
        if (m_ScreenshotRequested && !m_ScreenshotAnswered && !m_Failed &&
            std::chrono::duration<double>(Clock::now() - m_ScreenshotRequestTime).count() >=
                m_Options.m_ScreenshotTimeoutSeconds)
        {
            std::fprintf(
                stderr, "zelta-tvhost: error: the player did not answer the screenshot request within %g s\n",
                m_Options.m_ScreenshotTimeoutSeconds);
            // Keeps the error from being printed again on the next poll and tells the screenshot
            // thread that an answer now comes too late.
            m_Failed = true;
            // The player cannot be trusted to finish on its own any more.
            QuitLocked();
        }
    }
}

void HostSession::ReplayLoop()
{
    for (const InputScriptEvent& scripted : m_Script)
    {
        {
            std::unique_lock<std::mutex> lock(m_Mutex);
            // Due times are measured from m_Start and not from the previous event, so delays do
            // not add up. An event already overdue is sent at once.
            const Clock::time_point due = m_Start + std::chrono::milliseconds(scripted.m_TimeMs);
            // True only when the session is ending; reaching the due time gives false and the
            // event is sent.
            if (m_Changed.wait_until(lock, due, [this] { return m_Done; }))
                return;
        }
        SDL_Event event = {};
        event.type = scripted.m_Down ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.state = scripted.m_Down ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.sym = scripted.m_KeyCode;
        // A full queue means the player is busy; give it a second before the event is lost.
        int attempts = 0;
        while (SDL_PushEvent(&event) != 0 && attempts++ < 1000)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // The count passes 1000 only if all 1001 pushes failed; a success on the last try leaves
        // it at exactly 1000.
        if (attempts > 1000)
            std::fprintf(stderr, "zelta-tvhost: warning: event queue full, key event at %lld ms dropped\n",
                         static_cast<long long>(scripted.m_TimeMs));
    }
}

void HostSession::ScreenshotLoop()
{
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        // The option parser admits no negative frame, so the cast keeps the value. With 0 the loop
        // is skipped and the request goes out at once.
        const uint64_t wanted = static_cast<uint64_t>(m_Options.m_ScreenshotAtFrame);
        while (!m_Done && FramesSinceStart() < wanted)
            m_Changed.wait_for(lock, std::chrono::milliseconds(1));
        if (m_Done)
        {
            // Fail locks the same mutex.
            lock.unlock();
            Fail("the player ended before frame %lld, so no screenshot was requested",
                 static_cast<long long>(m_Options.m_ScreenshotAtFrame));
            return;
        }
        // Flag and time are set before the blocking call, so that the timeout covers it.
        m_ScreenshotRequested = true;
        m_ScreenshotRequestTime = Clock::now();
    }
    // One byte is kept back: the player adds no terminator when the path fills the whole buffer.
    char path[4096] = {};
    // Made without the lock: the call blocks until the player answers, and the watcher and Finish
    // need the mutex meanwhile.
    m_Library.m_GetScreenshotFilePath(path, static_cast<int>(sizeof(path) - 1));
    bool late = false;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_ScreenshotAnswered = true;
        // Set if the timeout was already reported; the file is then not copied.
        late = m_Failed;
        m_Changed.notify_all();
    }
    if (!late && !CopyScreenshot(path))
        return;
}

bool HostSession::CopyScreenshot(const char* from)
{
    if (from[0] == '\0')
    {
        Fail("the player answered the screenshot request with an empty path");
        return false;
    }
    struct stat written;
    if (stat(from, &written) != 0)
    {
        Fail("the player did not write the screenshot file %s", from);
        return false;
    }
    // Copying a file onto itself would truncate it before the first byte is read.
    struct stat wanted;
    // Equal device and inode mean both paths name one file, even through links, and the screenshot
    // is already in place.
    if (stat(m_Options.m_ScreenshotPath.c_str(), &wanted) == 0 && wanted.st_dev == written.st_dev &&
        wanted.st_ino == written.st_ino)
        return true;
    std::FILE* source = std::fopen(from, "rb");
    if (source == nullptr)
    {
        Fail("the player did not write the screenshot file %s", from);
        return false;
    }
    std::FILE* target = std::fopen(m_Options.m_ScreenshotPath.c_str(), "wb");
    bool ok = target != nullptr;
    char buffer[65536];
    size_t count = 0;
    while (ok && (count = std::fread(buffer, 1, sizeof(buffer), source)) > 0)
        ok = std::fwrite(buffer, 1, count, target) == count;
    // fread returns 0 at the end of the file and on an error alike; ferror tells them apart.
    ok = ok && !std::ferror(source);
    std::fclose(source);
    // Buffered data may only be written at the close, so a full disk can first show up here.
    if (target != nullptr && std::fclose(target) != 0)
        ok = false;
    if (!ok)
        Fail("cannot write the screenshot to %s", m_Options.m_ScreenshotPath.c_str());
    return ok;
}

bool HostSession::Finish(bool& stuck)
{
    stuck = false;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // Must come before the joins, which would otherwise wait for loops that never end. The
        // lock is released first because the threads need it to see the flag.
        m_Done = true;
        m_Changed.notify_all();
    }
    if (m_Watcher.joinable())
        m_Watcher.join();
    if (m_Replay.joinable())
        m_Replay.join();
    if (m_Screenshot.joinable())
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        if (m_ScreenshotRequested && !m_ScreenshotAnswered)
        {
            // Game_Main has returned, so nothing will answer any more; wait out the timeout only.
            const auto deadline = m_ScreenshotRequestTime +
                                  std::chrono::duration_cast<Clock::duration>(
                                      std::chrono::duration<double>(m_Options.m_ScreenshotTimeoutSeconds));
            if (!m_Changed.wait_until(lock, deadline, [this] { return m_ScreenshotAnswered; }))
            {
                // If the watcher reported the timeout before it stopped, the message is not
                // repeated.
                if (!m_Failed)
                    std::fprintf(
                        stderr,
                        "zelta-tvhost: error: the player did not answer the screenshot request within %g s\n",
                        m_Options.m_ScreenshotTimeoutSeconds);
                m_Failed = true;
                // The thread is left unjoined, since the join might never return.
                stuck = true;
                return false;
            }
        }
        // The screenshot thread may still call Fail while copying and needs the mutex for it.
        lock.unlock();
        m_Screenshot.join();
    }
    std::lock_guard<std::mutex> lock(m_Mutex);
    return !m_Failed;
}
