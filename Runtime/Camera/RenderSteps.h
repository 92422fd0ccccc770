#pragma once
// The rendering steps of the player loop: the frame's camera renders, the invisible-renderer
// notifications and the refresh of renderer bounds.
void InstallRenderingPlayerLoopSteps();
void RemoveRenderingPlayerLoopSteps();
// One frame of every camera: off-screen cameras, the on-screen cameras of display 0, then the
// "OnRenderObject" callbacks.
void RenderFrame();
