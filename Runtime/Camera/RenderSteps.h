#pragma once
// The rendering steps of the player loop: the frame's camera renders, the invisible-renderer
// notifications and the refresh of renderer bounds.
void InstallRenderingPlayerLoopSteps();
void RemoveRenderingPlayerLoopSteps();
// Frees the render manager's and the renderer scene's lists (engine clean-up, once every camera and
// renderer is destroyed).
void ReleaseRenderingMemory();
// One frame of every camera: off-screen cameras, the on-screen cameras of display 0, then the
// "OnRenderObject" callbacks.
void RenderFrame();
