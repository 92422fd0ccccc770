#pragma once
// White-box access for tests that build the links a file would load (unwoken transforms, broken
// data) without going through a serialized stream.
#include "Runtime/Graphics/Transform.h"

struct TransformTestAccess
{
    static void SetFather(Transform& t, Transform* father) { t.m_Father = father; }
    static Transform::TransformList& Children(Transform& t) { return t.m_Children; }
    // Both sides of a loaded parent link.
    static void Link(Transform& parent, Transform& child)
    {
        child.m_Father = &parent;
        parent.m_Children.push_back(&child);
    }
};
