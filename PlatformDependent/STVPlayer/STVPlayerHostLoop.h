#pragma once
// The host loop: one PlayerLoop frame per iteration after the start-up splash, throttled to the
// target frame rate, until a quit request. Main thread.

// Set once the loop has decided to leave.
extern bool gAlreadyClosing;

void RunHostLoop();
