#pragma once
// The scripting side's camera delegates, called by the camera next to its script messages when they
// are installed ("OnPreCull", "OnPreRender" and "OnPostRender" themselves go through the message
// system to the camera's game object).
class Camera;

struct CameraScriptCallbacks
{
    void (*preCull)(Camera& camera) = nullptr;
    void (*preRender)(Camera& camera) = nullptr;
    void (*postRender)(Camera& camera) = nullptr;
};

extern CameraScriptCallbacks gCameraScriptCallbacks;
