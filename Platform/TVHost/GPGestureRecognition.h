#pragma once
// The host's gesture recognition service; the player only asks whether it works.

namespace GPlayerGestureRecognition
{
enum GPGestureState
{
    kGPGestureWorking = 0,
    kGPGestureNotWorking = 1,
};

class IGPGestureRecognition
{
public:
    // Every GetInstance is paired with one ReleaseInstance.
    static IGPGestureRecognition* GetInstance();
    static void ReleaseInstance();

    virtual int GetState() = 0;

protected:
    virtual ~IGPGestureRecognition() = default;
};
} // namespace GPlayerGestureRecognition
