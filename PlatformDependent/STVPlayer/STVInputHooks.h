#pragma once
// What the TV input code needs from the rest of the player, as plain function pointers: the clock,
// the screen size and the GUI event queue belong to other areas (the time manager, the screen
// manager, the scripting layer's GUI events), and the input code must not include them. Start-up
// fills in the hooks it has; the rest keep their defaults.
#include "Runtime/Math/Vector2.h"

// A pointer event for the immediate-mode GUI.
struct STVGUIEvent
{
    enum Type
    {
        kMouseDown = 0,
        kMouseUp = 1,
        kMouseMove = 2,
        kMouseDrag = 3,
    };
    int type = kMouseMove;
    int button = 0;
    Vector2f position; // pixels, origin bottom left
    Vector2f delta;
};

struct STVInputHooks
{
    // Seconds since start-up. Default: a monotonic clock started at the first call.
    double (*timeSinceStartup)() = nullptr;
    // The frame's delta time in seconds. Default: the input manager's delta-time hook.
    float (*deltaTime)() = nullptr;
    // The screen size in pixels. Default: 1920 x 1080.
    int (*screenWidth)() = nullptr;
    int (*screenHeight)() = nullptr;
    // Queues a GUI event. Default: the event is dropped.
    void (*queueGUIEvent)(const STVGUIEvent& event) = nullptr;
};

// Null members take the defaults.
void SetSTVInputHooks(const STVInputHooks& hooks);

double STVTimeSinceStartup();
float STVDeltaTime();
int STVScreenWidth();
int STVScreenHeight();
void STVQueueGUIEvent(const STVGUIEvent& event);
