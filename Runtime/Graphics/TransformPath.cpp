/*
 * Builds slash-separated paths by climbing parents and resolves them by matching one name segment
 * per level. The relative lookup hands paths with a leading slash to the active lookup, which
 * finds a starting transform among active game objects and passes the remainder back. Because the
 * two can call each other, they share a per-thread nesting count that ends a lookup with null when
 * it grows too deep.
 */
#include "Runtime/Graphics/TransformPath.h"

#include <cstring>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectManager.h"
#include "Runtime/Graphics/Transform.h"

namespace
{
const int kMaxPathNesting = 2000;
thread_local int s_PathNesting = 0;

// Nesting is counted across the mutually recursive lookups; the guard undoes its count on every
// way out.
struct NestingGuard
{
    NestingGuard() { ++s_PathNesting; }
    ~NestingGuard() { --s_PathNesting; }
    bool TooDeep() const { return s_PathNesting > kMaxPathNesting; }
};

// The segment is a slice of a longer path and need not end in a terminator. Comparing lengths
// first also keeps memcmp inside both strings.
bool NameEquals(const Transform& t, const char* begin, size_t length)
{
    const char* name = t.GetName();
    return std::strlen(name) == length && std::memcmp(name, begin, length) == 0;
}

// Recurses to the top first, so names come out from ancestor to descendant. For root/a/b relative
// to root, the climb stops at a and the result is "a/b".
void AppendPath(ZeltaStr& out, const Transform& t, const Transform* relativeTo)
{
    const Transform* parent = t.GetParent();
    if (parent != nullptr && parent != relativeTo)
    {
        AppendPath(out, *parent, relativeTo);
        out += '/';
    }
    out += t.GetName();
}
} // namespace

ZeltaStr CalculateTransformPath(const Transform& t, const Transform* relativeTo)
{
    ZeltaStr path;
    if (&t == relativeTo)
        return path;
    if (relativeTo != nullptr && !Transform::IsChildOrSameTransform(t, *relativeTo))
        relativeTo = nullptr;
    AppendPath(path, t, relativeTo);
    return path;
}

Transform* FindRelativeTransformWithPath(Transform& t, const char* path, bool activeOnly)
{
    NestingGuard guard;
    if (guard.TooDeep() || path == nullptr)
        return nullptr;
    // Also reached after a trailing slash, so "a/" resolves to the same transform as "a".
    if (*path == '\0')
        return &t;
    // A leading slash drops the starting transform and the activeOnly choice.
    if (*path == '/')
        return FindActiveTransformWithPath(path);

    const char* slash = std::strchr(path, '/');
    const size_t length = slash != nullptr ? size_t(slash - path) : std::strlen(path);
    // ".." steps to the parent whatever its activity; on a root the result is null.
    if (length == 2 && path[0] == '.' && path[1] == '.')
    {
        Transform* parent = t.GetParent();
        if (slash == nullptr || parent == nullptr)
            return parent;
        return FindRelativeTransformWithPath(*parent, slash + 1, activeOnly);
    }

    for (int i = 0; i < t.GetChildrenCount(); ++i)
    {
        Transform& child = t.GetChild(i);
        if (!NameEquals(child, path, length) || (activeOnly && !child.IsActive()))
            continue;
        if (slash == nullptr)
            return &child;
        // Deeper segments also match inactive children, since activeOnly is not passed on. A
        // failed branch does not end the search: if two children are named "a" and only the second
        // has a "b", "a/b" still finds it.
        if (Transform* found = FindRelativeTransformWithPath(child, slash + 1, false))
            return found;
    }
    return nullptr;
}

namespace
{
struct ActiveSearch
{
    const char* rest; // after the leading segment
    const char* segment;
    size_t length;
    bool absolute;
    Transform* found;
};

bool VisitActive(Transform& t, ActiveSearch& search)
{
    // An absolute path may start only at a transform without a parent; otherwise a match at any
    // depth will do.
    if (!NameEquals(t, search.segment, search.length) || (search.absolute && t.GetParent() != nullptr))
        return false;
    search.found = search.rest == nullptr ? &t : FindRelativeTransformWithPath(t, search.rest, true);
    return search.found != nullptr;
}
} // namespace

Transform* FindActiveTransformWithPath(const char* path)
{
    NestingGuard guard;
    if (guard.TooDeep() || path == nullptr)
        return nullptr;
    const bool absolute = *path == '/';
    if (absolute)
        ++path;
    if (*path == '\0')
        return nullptr;
    const char* slash = std::strchr(path, '/');
    // For "/a/b/c" the segment is "a" with length 1 and the rest is "b/c"; for "a" alone the rest
    // is null.
    ActiveSearch search{slash != nullptr ? slash + 1 : nullptr, path,
                        slash != nullptr ? size_t(slash - path) : std::strlen(path), absolute, nullptr};
    const GameObjectManager& manager = GameObjectManager::Get();
    // Tagged objects are searched first, so they win over untagged ones of the same name.
    for (const GameObjectManager::List* list : {&manager.GetTaggedList(), &manager.GetUntaggedList()})
    {
        for (GameObject* gameObject = list->head; gameObject != nullptr;
             gameObject = gameObject->m_ActiveNext)
        {
            Transform* transform = static_cast<Transform*>(gameObject->QueryComponentTransform());
            if (transform != nullptr && VisitActive(*transform, search))
                return search.found;
        }
    }
    return search.found;
}

// Ignores activity and treats a slash as an ordinary character of the name; name must not be null.
Transform* FindTransformWithName(Transform& root, const char* name)
{
    if (NameEquals(root, name, std::strlen(name)))
        return &root;
    for (int i = 0; i < root.GetChildrenCount(); ++i)
    {
        if (Transform* found = FindTransformWithName(root.GetChild(i), name))
            return found;
    }
    return nullptr;
}
