/*
 * Applies size and cursor lock changes for the TV and passes them to the platform through a shared
 * table of optional handlers. A size change is stored, announced and then written to the player
 * preferences.
 */
#include "Runtime/Misc/ScreenManagerSTV.h"

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/PlayerPrefs.h"
#include "Runtime/Utilities/StringFormat.h"

// Built on the first call, so handlers can be installed whatever the order of static
// initialisation.
ScreenEventHandlers& GetScreenEventHandlers()
{
    static ScreenEventHandlers s_Handlers;
    return s_Handlers;
}

bool ScreenManagerSTV::SetResolutionImmediate(int width, int height, bool fullscreen, int)
{
    // Sizes come from scripts and from the preferences file; a window of no pixels or of billions
    // would fail every allocation sized by it.
    if (width <= 0 || height <= 0 || width > kMaximumScreenDimension || height > kMaximumScreenDimension)
    {
        ErrorString(Format("Screen resolution %d x %d refused: each side must be 1 to %d pixels.", width,
                           height, kMaximumScreenDimension));
        return false;
    }
    m_IsFullscreen = fullscreen;
    if (width != m_Width || height != m_Height)
    {
        // Stored before the handler runs, so that GetWidth and GetHeight already give the new size
        // if it asks.
        m_Width = width;
        m_Height = height;
        if (GetScreenEventHandlers().windowSizeChanged != nullptr)
            GetScreenEventHandlers().windowSizeChanged(width, height);
        PlayerPrefs::SetInt("Screenmanager Resolution Width", width);
        PlayerPrefs::SetInt("Screenmanager Resolution Height", height);
        PlayerPrefs::SetInt("Screenmanager Is Fullscreen mode", fullscreen ? 1 : 0);
    }
    return true;
}

void ScreenManagerSTV::SetLockCursor(int mode)
{
    // Must be worked out before the base class overwrites m_CursorLockMode, or no change would
    // ever be seen.
    const bool changed = mode != m_CursorLockMode;
    ScreenManager::SetLockCursor(mode);
    const ScreenEventHandlers& handlers = GetScreenEventHandlers();
    if (mode == kCursorLocked)
    {
        // Locking twice in a row pushes one user event only. The unlocking branch has no such test
        // and turns motion events on at each call.
        if (!changed)
            return;
        if (handlers.setMouseMotionEvents != nullptr)
            handlers.setMouseMotionEvents(false);
        if (handlers.pushUserEvent != nullptr)
            handlers.pushUserEvent(kCursorLockedEventType);
    }
    else if (handlers.setMouseMotionEvents != nullptr)
    {
        handlers.setMouseMotionEvents(true);
    }
}
