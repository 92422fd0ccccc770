#include "Runtime/Graphics/TransformSceneRoots.h"

namespace
{
TransformSceneRootCallbacks s_SceneRoots = {nullptr, nullptr};
}

void SetTransformSceneRootCallbacks(const TransformSceneRootCallbacks* callbacks)
{
    s_SceneRoots = callbacks != nullptr ? *callbacks : TransformSceneRootCallbacks{nullptr, nullptr};
}

void LinkTransformSceneRoot(Transform& transform, Transform* sceneSource)
{
    if (s_SceneRoots.link != nullptr)
        s_SceneRoots.link(transform, sceneSource);
}

void UnlinkTransformSceneRoot(Transform& transform)
{
    if (s_SceneRoots.unlink != nullptr)
        s_SceneRoots.unlink(transform);
}
