#pragma once
// The host loop: one PlayerLoop frame per iteration after the start-up splash, throttled to the
// target frame rate, until a quit request. Main thread.

// Set once the loop has decided to leave.
extern bool gAlreadyClosing;

void RunHostLoop();

// What the frame throttle reads the time from and waits with: seconds on a steady clock, and a sleep.
// Null members are the system's steady clock and sleep; tests give a clock of their own.
struct HostLoopClock
{
    double (*now)() = nullptr;
    void (*sleep)(double seconds) = nullptr;
};
void SetHostLoopClock(const HostLoopClock& clock);
