#pragma once
// The owning scene's list of root transforms belongs to the scene manager, which installs these
// hooks; until one is installed roots are simply not listed anywhere.
class Transform;

struct TransformSceneRootCallbacks
{
    // The transform became a scene root; sceneSource is the transform whose scene it joins (the old
    // parent), or null for the scene being integrated or else the active scene.
    void (*link)(Transform& transform, Transform* sceneSource);
    void (*unlink)(Transform& transform);
};

// Null removes the hooks. The table is copied.
void SetTransformSceneRootCallbacks(const TransformSceneRootCallbacks* callbacks);
void LinkTransformSceneRoot(Transform& transform, Transform* sceneSource);
void UnlinkTransformSceneRoot(Transform& transform);
