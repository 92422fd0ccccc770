#pragma once
// The video layer registers a pump that moves the window's pending input into the event queue; the
// queue's poll calls it first. Kept as a hook so that the queue does not depend on the window system.
typedef void (*EventPumpFunction)();

void SetEventPump(EventPumpFunction pump);
void RunEventPump();
