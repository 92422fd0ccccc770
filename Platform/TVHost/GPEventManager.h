#pragma once
// The host event manager: the player asks which kinds of host events the TV can deliver and switches
// them on and off. Enabled kinds arrive as events of the SDL queue (types 21, 22 and 23).

namespace GPlayerEventManager
{
// Event kinds as the player uses them.
enum GPEventKind
{
    kGPEventKindTouch = 3,         // touch pad as pointer, touch gestures; needs GP_Start after enabling
    kGPEventKindHandGesture = 6,   // the camera's two-hand tracking
    kGPEventKindRawTouchPad = 7,   // raw touch-pad positions; available only on remote type 1
    kGPEventKindAccelerometer = 8, // motion remote
    kGPEventKindGyroscope = 9,     // motion remote
};

class IGPEventManager
{
public:
    // The host's event manager, or null when the host offers none.
    static IGPEventManager* GP_GetInstance();

    // Whether the host can deliver events of this kind.
    virtual bool GP_QueryEvent(int kind) = 0;
    // Starts or stops delivering events of this kind; false when the kind is not available.
    virtual bool GP_EnableEvent(int kind) = 0;
    virtual bool GP_DisableEvent(int kind) = 0;
    // Starts the touch event source; called right after each enabling of kind 3.
    virtual bool GP_Start() = 0;

protected:
    virtual ~IGPEventManager() = default;
};
} // namespace GPlayerEventManager

// Releases a buffer carried in a host event (both buffers of every sensor event). Null or a pointer the
// host never handed out is reported and ignored.
void GP_FreeUserEvent(void* buffer);
