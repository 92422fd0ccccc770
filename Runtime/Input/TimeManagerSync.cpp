// Frame pacing: TimeManager::Sync holds the main thread until one frame at the target rate has
// passed since the previous sync. It sleeps for the bulk of the wait and busy-waits the rest, aims
// 0.1 ms early, and advances the schedule by exact frame lengths so that frames keep their phase.
#include "Runtime/Input/TimeManager.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Input/RealTimeClock.h"

namespace
{
// How early each frame is aimed, so that the busy-wait rather than the sleep's wake-up ends it.
constexpr double kSyncHeadroom = 0.0001;
// Reads of the clock between two checks that it moves at all.
constexpr int kReadsBetweenStallChecks = 1000;
} // namespace

void TimeManager::Sync(float targetFps, bool)
{
    double now = GetTimeSinceStartup();
    if (!(targetFps > 0.0f))
    {
        m_LastSyncTime = now;
        return;
    }
    const double frame = 1.0 / double(targetFps) - kSyncHeadroom;
    // Two syncs at the same instant (the first frame): nothing to wait for. The TV player is always
    // watched by someone, so this never waits on behalf of a batch run.
    if (std::fabs(float(now) - float(m_LastSyncTime)) <= 1e-6f)
    {
        m_LastSyncTime = now;
        return;
    }
    const double elapsed = now - m_LastSyncTime;
    // A clock behind the last sync (a replaced clock source) would make the wait unbounded: the
    // schedule restarts from now instead.
    if (elapsed >= frame || elapsed < 0.0)
    {
        m_LastSyncTime = now;
        return;
    }

    // Never longer than one frame, whatever the readings were.
    SleepRealTime(std::clamp(frame - elapsed, 0.0, frame));

    double lastCheck = now;
    int reads = 0;
    for (;;)
    {
        now = GetTimeSinceStartup();
        if (now - m_LastSyncTime >= frame)
            break;
        if (now < m_LastSyncTime)
        {
            m_LastSyncTime = now;
            return;
        }
        if (++reads == kReadsBetweenStallChecks)
        {
            // A clock that does not move would hold the main thread forever.
            if (now == lastCheck)
            {
                m_LastSyncTime = now;
                return;
            }
            lastCheck = now;
            reads = 0;
        }
    }
    m_LastSyncTime += frame;
}
