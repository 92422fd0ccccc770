#pragma once
// The frame's steps that belong to the player itself rather than to one area: input at the start and
// end of the frame, the frame bracket with its present, and the screenshot capture between them.
// Installed after the engine's own steps; a position an area has already filled keeps its step.
void InstallPlayerFrameSteps();
