#pragma once
// A scene's list of root transforms. The scene itself belongs to the scene manager, which installs
// the callbacks below; the list is threaded through the transforms' own links, so a transform knows
// whether and where it is listed. Without callbacks no scene exists and roots are not listed.
class Transform;
class ZeltaScene;

struct TransformRootList
{
    Transform* head = nullptr;
    Transform* tail = nullptr;
    int count = 0;
};

// A transform's membership in one scene's root list.
struct TransformSceneRootLink
{
    ZeltaScene* scene = nullptr;
    Transform* next = nullptr;
    Transform* prev = nullptr;
};

struct TransformSceneRootCallbacks
{
    // The scene being integrated by the loader, or else the active scene; null when neither exists.
    ZeltaScene* (*sceneForNewRoots)();
    ZeltaScene* (*activeScene)();
    TransformRootList& (*rootList)(ZeltaScene& scene);
};

// Null removes the hooks. The table is copied.
void SetTransformSceneRootCallbacks(const TransformSceneRootCallbacks* callbacks);
ZeltaScene* GetSceneForNewTransformRoots();
ZeltaScene* GetActiveSceneForTransformRoots();
// Appends the transform to the scene's roots; nothing when the scene is null or the transform is
// already listed (in any scene).
void LinkTransformSceneRoot(Transform& transform, ZeltaScene* scene);
// Takes the transform out of the list it is in, if any.
void UnlinkTransformSceneRoot(Transform& transform);
