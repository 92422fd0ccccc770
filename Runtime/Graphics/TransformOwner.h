#pragma once
// What a transform needs from its game object: the name (paths), activity, the activation state
// (reparenting refuses while a game object is being activated or destroyed), message delivery and
// scene-root bookkeeping. The game object layer installs its implementation; until it does, the
// defaults describe an active, unnamed game object that handles no messages.
#include <cstdint>

class Transform;

enum TransformMessage
{
    kMessageTransformChanged,             // "OnTransformChanged", with the change flags
    kMessageTransformChildrenChanged,     // "OnTransformChildrenChanged"
    kMessageTransformParentChanged,       // "OnTransformParentChanged"
    kMessageBeforeTransformParentChanged, // "OnBeforeTransformParentChanged"
};

// Activation state bits of a game object.
enum TransformOwnerActivationState
{
    kOwnerActivatingMask = 1 | 2 | 4 | 8,
    kOwnerBeingDestroyed = 16,
};

struct TransformOwnerCallbacks
{
    const char* (*getName)(const Transform& transform);
    bool (*isActive)(const Transform& transform);
    int (*getActivationState)(const Transform& transform);
    int (*getInstanceID)(const Transform& transform);
    bool (*isPersistent)(const Transform& transform);
    bool (*willHandleTransformChanged)(const Transform& transform);
    void (*sendMessage)(Transform& transform, TransformMessage message, int data);
    // The game object re-evaluates its activity after its parent changed.
    void (*parentHasChanged)(Transform& transform);
    // Scene-root list maintenance: the transform became a root (sceneSource is the old parent, whose
    // scene it joins, or null for the active scene) or stopped being one.
    void (*linkSceneRoot)(Transform& transform, Transform* sceneSource);
    void (*unlinkSceneRoot)(Transform& transform);
    // Visits every active game object's transform, tagged ones first, until visit returns true.
    void (*visitActiveTransforms)(bool (*visit)(Transform& transform, void* userData), void* userData);
};

// Null restores the defaults. The table is copied.
void SetTransformOwnerCallbacks(const TransformOwnerCallbacks* callbacks);
const TransformOwnerCallbacks& GetTransformOwnerCallbacks();
