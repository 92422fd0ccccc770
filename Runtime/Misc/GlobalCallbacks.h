#pragma once
// The engine-wide callback lists: points of the player's life where other areas hook in without
// the start-up code knowing them.
#include "Runtime/Misc/CallbackArray.h"

struct GlobalCallbacks
{
    CallbackArray<> beforeInitializeEngineGraphics;
    CallbackArray<> initializedEngineNoGraphics;
    CallbackArray<> initializedEngineGraphics;
    CallbackArray<> initializedPlayerGraphics;
    CallbackArray<> playerLoadFirstScenePreAwake;
    CallbackArray<> playerQuit;
    // Run by the host loop each iteration while the player is paused (no frame runs then).
    CallbackArray<> whilePaused;
    // Around the wake-up of a loaded scene's objects, with the scene loading mode.
    CallbackArray<int> beforeSceneAwakeFromLoad;
    CallbackArray<int> afterSceneAwakeFromLoad;
    // The new paused state, after a pause or resume took effect.
    CallbackArray<bool> playerPauseChanged;

    static GlobalCallbacks& Get();
};
