/*
 * Threads root transforms into a doubly linked list per scene, with the links stored in the
 * transforms and the ends and count reached through the rootList callback. Linking appends at the
 * tail and unlinking joins the neighbours, so neither walks the list. A non-null link.scene marks
 * membership, and both operations test it before touching the list.
 */
#include "Runtime/Graphics/TransformSceneRoots.h"

#include "Runtime/Graphics/Transform.h"

namespace
{
TransformSceneRootCallbacks s_SceneRoots = {nullptr, nullptr, nullptr};
} // namespace

void SetTransformSceneRootCallbacks(const TransformSceneRootCallbacks* callbacks)
{
    s_SceneRoots = callbacks != nullptr ? *callbacks : TransformSceneRootCallbacks{nullptr, nullptr, nullptr};
}

ZeltaScene* GetSceneForNewTransformRoots()
{
    return s_SceneRoots.sceneForNewRoots != nullptr ? s_SceneRoots.sceneForNewRoots() : nullptr;
}

ZeltaScene* GetActiveSceneForTransformRoots()
{
    return s_SceneRoots.activeScene != nullptr ? s_SceneRoots.activeScene() : nullptr;
}

void LinkTransformSceneRoot(Transform& transform, ZeltaScene* scene)
{
    TransformSceneRootLink& link = transform.m_SceneRootLink;
    // A listed transform has to be unlinked before it can join another scene.
    if (scene == nullptr || link.scene != nullptr || s_SceneRoots.rootList == nullptr)
        return;
    TransformRootList& list = s_SceneRoots.rootList(*scene);
    link.scene = scene;
    link.prev = list.tail;
    link.next = nullptr;
    if (list.tail != nullptr)
        list.tail->m_SceneRootLink.next = &transform;
    else
        list.head = &transform;
    list.tail = &transform;
    ++list.count;
}

void UnlinkTransformSceneRoot(Transform& transform)
{
    TransformSceneRootLink& link = transform.m_SceneRootLink;
    if (link.scene == nullptr)
        return;
    // The hooks may have been removed since the link was made; the list is still the scene's.
    if (s_SceneRoots.rootList != nullptr)
    {
        TransformRootList& list = s_SceneRoots.rootList(*link.scene);
        // A missing neighbour means this transform was an end of the list, so head or tail moves
        // instead.
        if (link.prev != nullptr)
            link.prev->m_SceneRootLink.next = link.next;
        else
            list.head = link.next;
        if (link.next != nullptr)
            link.next->m_SceneRootLink.prev = link.prev;
        else
            list.tail = link.prev;
        --list.count;
    }
    // Cleared even when the hooks are gone, so the transform can be linked again later.
    link = TransformSceneRootLink();
}
