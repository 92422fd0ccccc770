#pragma once
// The player's real clock: seconds since its first reading. It is monotonic, so a step of the wall
// clock (a time server, the user setting the TV's time) neither freezes nor races the game, its
// frame pacing or its input timestamps. Tests replace it with a clock of their own.

// Seconds since the first call (which returns 0).
double GetTimeSinceStartup();
// Sleeps for `seconds` of the real clock; nothing for 0 or less.
void SleepRealTime(double seconds);

// A replacement clock. Both functions are called on the main thread only.
struct RealTimeSource
{
    double (*now)();
    void (*sleep)(double seconds);
};
// Null restores the monotonic clock (whose reference stays where it was).
void SetRealTimeSource(const RealTimeSource* source);
