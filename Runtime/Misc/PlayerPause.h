#pragma once
// The player's pause and focus state. A pause request (kPlayerPausing) still runs one more frame;
// the host loop then makes it kPlayerPaused, and while paused no frame runs, so game time stands.

enum PlayerPause
{
    kPlayerRunning = 0,
    kPlayerPausing = 1,
    kPlayerPaused = 2,
};

PlayerPause GetPlayerPause();
// Stores the state with no notification.
void SetPlayerPauseDirect(PlayerPause pause);
// Changes the state and tells audio, time, the cursor and (when asked) every object.
void SetPlayerPause(PlayerPause pause, bool sendEvents);
void SetPlayerFocus(bool focus);
bool GetPlayerShouldRunInBackground();
void SetPlayerSettingsRunInBackground(bool runInBackground);

// What pausing changes in areas above this one; each installs its handler when it starts.
struct PlayerPauseHandlers
{
    // The audio module's application pause.
    void (*setAudioPause)(bool paused) = nullptr;
    // The input manager's reset after a pause or on focus loss.
    void (*resetInput)() = nullptr;
};
PlayerPauseHandlers& GetPlayerPauseHandlers();
