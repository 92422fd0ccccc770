#pragma once
// Frames presented by the player, as the SDL layer counts its buffer swaps, and the choice of video
// backend. Both are looked up weakly: with an SDL layer that lacks them the host still runs, frames
// read as unknown and --frames/--at-frame are refused.
#include <cstdint>

bool HostCanCountFrames();
uint64_t HostPresentedFrames();
// False when the SDL layer offers no choice.
bool HostSelectVideoBackend(bool window);
// SDL_Init and SDL_SetVideoMode failures for start-up tests. False when the SDL layer cannot fail
// them on request.
bool HostInjectSDLFailures(bool initFails, bool videoModeFails);
