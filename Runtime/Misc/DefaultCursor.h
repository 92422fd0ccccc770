#pragma once
// The player settings name a default hardware cursor; the cursor layer, which needs the graphics
// device, takes it through this handler once it exists. Without a handler nothing is done.
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/Vector2.h"

using DefaultCursorHandler = void (*)(PPtr<Object> texture, const Vector2f& hotspot);
void SetDefaultCursorHandler(DefaultCursorHandler handler);
void InitializeDefaultCursor(PPtr<Object> texture, const Vector2f& hotspot);
