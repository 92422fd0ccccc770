/*
 * Keeps one process-wide table of game object callbacks. It starts as a full set of defaults that
 * do nothing or return fixed values, so an entry can be called without a null check before
 * anything is installed.
 */
#include "Runtime/Graphics/TransformOwner.h"

namespace
{
const char* DefaultName(const Transform&)
{
    return "";
}
bool DefaultTrue(const Transform&)
{
    return true;
}
bool DefaultFalse(const Transform&)
{
    return false;
}
int DefaultZero(const Transform&)
{
    return 0;
}
void DefaultSend(Transform&, TransformMessage, int) {}
void DefaultNotify(Transform&) {}
void DefaultLink(Transform&, Transform*) {}
void DefaultVisit(bool (*)(Transform&, void*), void*) {}

const TransformOwnerCallbacks kDefaults = {DefaultName,  DefaultTrue,   DefaultZero, DefaultZero,
                                           DefaultFalse, DefaultFalse,  DefaultSend, DefaultNotify,
                                           DefaultLink,  DefaultNotify, DefaultVisit};
TransformOwnerCallbacks s_Callbacks = kDefaults;
} // namespace

void SetTransformOwnerCallbacks(const TransformOwnerCallbacks* callbacks)
{
    // The table is replaced as a whole; null entries in a supplied table are not filled in from
    // the defaults.
    s_Callbacks = callbacks != nullptr ? *callbacks : kDefaults;
}

const TransformOwnerCallbacks& GetTransformOwnerCallbacks()
{
    return s_Callbacks;
}
