#pragma once
// The host's screenshot request (GetScreenshotFilePath, called from one of the host's threads). The
// capture itself runs in the main thread's frame; the host thread waits for it, but never longer
// than a deadline, and never while no frame can run.

// Where the screenshot is written: the application storage folder + "/screenshot.png" (null forgets it).
void SetScreenshotStoragePath(const char* appStoragePath);
// Whether the host loop runs frames that capture screenshots: a request made while it does not
// fails at once (or, before the loop starts, when the deadline passes).
void SetScreenshotsServed(bool served);
// Called once the loop stopped serving: waits (at most a second) until every host thread has left
// RequestScreenshotFromHost, so that none is still inside the player when Game_Main returns.
void WaitForScreenshotRequestsToLeave();
// Seconds a request waits for its frame.
inline constexpr double kScreenshotDeadlineSeconds = 5.0;
// Queues the capture, waits until it is written, then copies the path into `buffer` (at most
// size - 1 characters, always terminated). On failure (no frame captured it before the deadline, or
// nothing was written) the buffer holds "" and the request is withdrawn.
void RequestScreenshotFromHost(char* buffer, int size, double deadlineSeconds = kScreenshotDeadlineSeconds);
