#pragma once
// One frame of the game: PlayerLoop calls the steps of the player-loop table in their fixed order,
// with as many fixed steps as the time manager allows in between. It does no work of its own. The
// frame flags below are process globals of the main thread.

void PlayerLoop();
// Installs the engine's own steps into the table (the modules install theirs).
void InitPlayerLoopCallbacks();
// Empties every position of the table.
void ClearPlayerLoopCallbacks();

bool IsInsidePlayerLoop();
// Whether the world runs (always in the player; tools may stop it). Sampled once per frame.
bool IsWorldPlaying();
void SetIsWorldPlaying(bool playing);
bool IsWorldPlayingThisFrame();
// Without graphics output (never on the TV, where the device always exists).
bool IsBatchMode();
void SetIsBatchMode(bool batchMode);

bool NeedToPerformRendering();
void SetNeedToPerformRendering(bool perform);
bool HasFrameToPresent();
void SetHasFrameToPresent(bool has);
bool IsFirstFrame();
void SetIsFirstFrame(bool first);

// Frames per second requested by scripts; 0 or less means no limit.
int GetTargetFrameRate();
void SetTargetFrameRate(int rate);
// The rate the frame pacing aims at: from the vertical-sync count when there is one, else the
// target frame rate; -1 for none, at most 1000.
float GetActualTargetFrameRate();
// The vertical-sync count the graphics device applies by itself (0: none; software pacing then).
void SetDeviceVSyncCount(int count);
int GetDeviceVSyncCount();
