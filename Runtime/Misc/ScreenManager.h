#pragma once
// The screen: its resolution, a pending resolution request applied between frames, the cursor and
// focus state. ScreenManagerSTV is the TV's; the base holds what every platform shares. Main thread
// only.

class ScreenManager
{
public:
    struct Resolution
    {
        int width = 0;
        int height = 0;
        int refreshRate = 0;
    };
    // The size SetResolutionImmediate accepts at most on either side.
    static constexpr int kMaximumScreenDimension = 16384;

    virtual ~ScreenManager() = default;

    // Only store the request (-1 for a value not requested); the player loop applies it.
    void RequestResolution(int width, int height, bool fullscreen, int refreshRate);
    void RequestSetFullscreen(bool fullscreen);
    bool HasResolutionRequest() const;
    // Applies a pending request, unset values taken from the current state. False without one.
    bool SetRequestedResolution();
    // Requests again the requested resolution, or the current one where none was requested.
    virtual void ReapplyRequestedResolution();

    // False (reported) for a size the screen cannot have.
    virtual bool SetResolutionImmediate(int width, int height, bool fullscreen, int refreshRate) = 0;
    virtual Resolution GetCurrentResolution() const = 0;
    virtual int GetWidth() const = 0;
    virtual int GetHeight() const = 0;
    virtual bool IsFullscreen() const { return m_IsFullscreen; }

    virtual void SetLockCursor(int mode) { m_CursorLockMode = mode; }
    int GetLockCursor() const { return m_CursorLockMode; }
    virtual void SetShowCursor(bool show) { m_ShowCursor = show; }
    bool GetShowCursor() const { return m_ShowCursor; }
    void SetCursorInsideWindow(bool inside) { m_CursorInsideWindow = inside; }
    bool GetCursorInsideWindow() const { return m_CursorInsideWindow; }
    void SetAllowCursorLock(bool allow) { m_AllowCursorLock = allow; }
    bool GetAllowCursorLock() const { return m_AllowCursorLock; }
    void SetHasFocus(bool focus) { m_HasFocus = focus; }
    bool GetHasFocus() const { return m_HasFocus; }

    virtual int GetScreenTimeout() const { return 0; }
    virtual void RequestOrientation(int) {}

protected:
    bool m_IsFullscreen = true;
    int m_CursorLockMode = 0;
    bool m_ShowCursor = true;
    bool m_CursorInsideWindow = true;
    bool m_AllowCursorLock = true;
    bool m_HasFocus = true;

private:
    int m_RequestedWidth = -1;
    int m_RequestedHeight = -1;
    int m_RequestedFullscreen = -1;
    int m_RequestedRefreshRate = -1;
};

// Null before InitScreenManager and after ReleaseScreenManager.
ScreenManager* GetScreenManagerPtr();
ScreenManager& GetScreenManager();
// Makes the TV screen manager (or installs `manager`, which the table then owns).
void InitScreenManager(ScreenManager* manager = nullptr);
void ReleaseScreenManager();
