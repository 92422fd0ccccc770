#pragma once
// The player-loop table: one plain function pointer per step of the frame, all null until the
// engine and the modules install theirs. An empty position costs one null test, so a module that
// is not linked leaves its steps out for free. Hook positions are called from inside other steps.
// Installed during start-up and cleared by module clean-up, on the main thread; never reordered.

struct PlayerLoopCallbacks
{
    using Step = void (*)();

#define ZELTA_STEP_BEFORE_FIXED(name) Step name = nullptr;
#define ZELTA_STEP_FIXED(name) Step name = nullptr;
#define ZELTA_STEP_AFTER_FIXED(name) Step name = nullptr;
#include "Runtime/Misc/PlayerLoopSteps.h"
#undef ZELTA_STEP_BEFORE_FIXED
#undef ZELTA_STEP_FIXED
#undef ZELTA_STEP_AFTER_FIXED

    // Hooks, with the step that calls each.
    Step VRPostPresent = nullptr;                            // SendFramePostPresent
    Step CanvasAlignWithCamera = nullptr;                    // UpdateCanvases
    Step CanvasWillRender = nullptr;                         // UpdateCanvases
    Step EmitCanvasGeometryMode2 = nullptr;                  // EmitCanvasGeometry (canvas render mode 2)
    Step EmitCanvasGeometryMode1 = nullptr;                  // EmitCanvasGeometry (canvas render mode 1)
    void (*RenderCanvasOverlays)(int cameraIndex) = nullptr; // the frame's rendering
    Step RenderIMGUI = nullptr;                              // the frame's rendering
    Step VRBeforeRendering = nullptr;                        // SendFrameStarted
    Step VRAfterRendering = nullptr;                         // SendFrameComplete
    Step TextMeshGarbageCollect = nullptr;                   // CleanupUnusedCachedData
};

extern PlayerLoopCallbacks gPlayerLoopCallbacks;
