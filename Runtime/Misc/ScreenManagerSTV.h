#pragma once
// The TV's screen manager. The TV has one fixed mode: the current resolution is the stored size at
// 60 Hz, the screen never times out and orientation requests are ignored. Window events go to the
// SDL layer through the handlers the platform layer installs (none in tools and tests).
#include "Runtime/Misc/ScreenManager.h"

struct ScreenEventHandlers
{
    // Whether SDL reports mouse motion.
    void (*setMouseMotionEvents)(bool enabled) = nullptr;
    // Pushes an SDL user event of this type.
    void (*pushUserEvent)(int type) = nullptr;
    // The render manager learns the new window size.
    void (*windowSizeChanged)(int width, int height) = nullptr;
};
ScreenEventHandlers& GetScreenEventHandlers();

class ScreenManagerSTV : public ScreenManager
{
public:
    static constexpr int kRefreshRate = 60;
    static constexpr int kCursorLocked = 1;
    // The SDL user event that tells the input layer the cursor was locked.
    static constexpr int kCursorLockedEventType = 24;

    bool SetResolutionImmediate(int width, int height, bool fullscreen, int refreshRate) override;
    Resolution GetCurrentResolution() const override { return Resolution{m_Width, m_Height, kRefreshRate}; }
    int GetWidth() const override { return m_Width; }
    int GetHeight() const override { return m_Height; }
    void SetLockCursor(int mode) override;

private:
    int m_Width = 0;
    int m_Height = 0;
};
