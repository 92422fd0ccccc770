/*
 * Holds a pending resolution request and the process's one screen manager. The request functions
 * only fill fields in which -1 means unset; SetRequestedResolution later fills the gaps from the
 * current state and passes the result to the subclass.
 */
#include "Runtime/Misc/ScreenManager.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Misc/ScreenManagerSTV.h"

namespace
{
ScreenManager* gScreenManager = nullptr;

int Chosen(int requested, int current)
{
    return requested != -1 ? requested : current;
}
} // namespace

void ScreenManager::RequestResolution(int width, int height, bool fullscreen, int refreshRate)
{
    m_RequestedWidth = width;
    m_RequestedHeight = height;
    // Kept as an int because it has three states: -1 unset, 0 windowed, 1 fullscreen.
    m_RequestedFullscreen = fullscreen ? 1 : 0;
    m_RequestedRefreshRate = refreshRate;
}

void ScreenManager::RequestSetFullscreen(bool fullscreen)
{
    m_RequestedFullscreen = fullscreen ? 1 : 0;
}

bool ScreenManager::HasResolutionRequest() const
{
    return m_RequestedWidth != -1 || m_RequestedHeight != -1 || m_RequestedFullscreen != -1 ||
           m_RequestedRefreshRate != -1;
}

bool ScreenManager::SetRequestedResolution()
{
    if (!HasResolutionRequest())
        return false;
    // After RequestSetFullscreen(true) alone on a 1920 x 1080 screen, the width is still -1 here,
    // so 1920 is kept.
    const int width = Chosen(m_RequestedWidth, GetWidth());
    const int height = Chosen(m_RequestedHeight, GetHeight());
    const bool fullscreen = Chosen(m_RequestedFullscreen, IsFullscreen() ? 1 : 0) != 0;
    const int refreshRate = Chosen(m_RequestedRefreshRate, GetCurrentResolution().refreshRate);
    // Cleared before applying, so a request made during the call below is kept for the next time.
    // A refused size is dropped, not retried.
    m_RequestedWidth = m_RequestedHeight = m_RequestedFullscreen = m_RequestedRefreshRate = -1;
    SetResolutionImmediate(width, height, fullscreen, refreshRate);
    return true;
}

void ScreenManager::ReapplyRequestedResolution()
{
    RequestResolution(Chosen(m_RequestedWidth, GetWidth()), Chosen(m_RequestedHeight, GetHeight()),
                      Chosen(m_RequestedFullscreen, IsFullscreen() ? 1 : 0) != 0, m_RequestedRefreshRate);
}

ScreenManager* GetScreenManagerPtr()
{
    return gScreenManager;
}

ScreenManager& GetScreenManager()
{
    if (gScreenManager == nullptr)
        InitScreenManager();
    return *gScreenManager;
}

void InitScreenManager(ScreenManager* manager)
{
    // The installed manager is deleted first, so `manager` must be another object, allocated to
    // suit ZELTA_DELETE with kMemManager.
    ReleaseScreenManager();
    gScreenManager = manager != nullptr ? manager : ZELTA_NEW(ScreenManagerSTV, kMemManager)();
}

void ReleaseScreenManager()
{
    ZELTA_DELETE(gScreenManager, kMemManager);
    gScreenManager = nullptr;
}
