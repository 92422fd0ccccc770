/*
 * Holds one handler pointer and forwards the default cursor to it; earlier calls are not replayed.
 */
#include "Runtime/Misc/DefaultCursor.h"

namespace
{
DefaultCursorHandler gHandler = nullptr;
}

void SetDefaultCursorHandler(DefaultCursorHandler handler)
{
    gHandler = handler;
}

void InitializeDefaultCursor(PPtr<Object> texture, const Vector2f& hotspot)
{
    if (gHandler != nullptr)
        gHandler(texture, hotspot);
}
