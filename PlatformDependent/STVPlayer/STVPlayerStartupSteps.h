#pragma once
// The steps of Game_Main that belong to this platform: the managed runtime's folders, the hooks that
// connect the TV input code to the engine, the graphics device over the SDL layer, the start-up
// screen size and splash, and the screen clears at shut-down.
#include "Runtime/Core/ZeltaStr.h"

bool StartMono(const ZeltaStr& dataFolder, const char* applicationPath);
// The clock, screen size and clean-up hooks of the input code and the engine's quit path.
void ConnectPlayerServices();
// The OpenGL ES device over the video mode of the SDL layer. False when no device could be made.
bool CreatePlayerGfxDevice();
void DestroyPlayerGfxDevice();
// "Screenmanager Resolution Width/Height" (1280 x 720 when not stored), full screen.
void ApplyStartupScreenSize();
// The first step of the start-up splash, with the image next to the application folder.
void StartSplash(const ZeltaStr& dataFolder);
// Two black frames. A device that has lost its state and cannot get it back skips them; the rest
// of the shut-down goes on.
void ClearScreenForShutdown();
