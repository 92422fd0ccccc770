/*
 * Keeps a default and a current cursor and draws the current one as a texture at the mouse
 * position. InitializeCursors sets both, SetCursor changes the current one, and
 * RenderSoftwareCursor looks the texture up again at each draw through the supplied hooks. The
 * manager behind them is created on first use and lives until CleanupCursors. SetCursorHooks has
 * to come before SetCursor, which without a describeTexture hook falls back to the default cursor.
 */
#include "PlatformDependent/STVPlayer/Cursors.h"

#include <cmath>
#include <map>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Math/ColorRGBAf.h"

namespace
{
// Largest difference per coordinate at which two hot spots still count as the same.
constexpr float kHotSpotEpsilon = 0.000001f;

// The cache is keyed by the texture's graphics device identifier and holds one cursor per texture,
// with the hot spot it was last set with.
struct CursorManager
{
    Cursor m_Default;
    Cursor m_Current;
    std::map<uintptr_t, Cursor, std::less<uintptr_t>,
             stl_allocator<std::pair<const uintptr_t, Cursor>, kMemInputId>>
        m_Cache;
};

CursorHooks s_Hooks;
CursorManager* s_Manager = nullptr;

// One manager, made on first use.
CursorManager& GetManager()
{
    if (s_Manager == nullptr)
        s_Manager = ZELTA_NEW(CursorManager, kMemInput)();
    return *s_Manager;
}

// False for an empty reference, a missing hook or a texture the hook does not know; callers treat
// the three alike.
bool Describe(PPtr<Texture2D> texture, CursorTextureInfo& info)
{
    return texture.GetInstanceID() != 0 && s_Hooks.describeTexture != nullptr &&
           s_Hooks.describeTexture(texture, info);
}
} // namespace

void SetCursorHooks(const CursorHooks& hooks)
{
    s_Hooks = hooks;
}

void InitializeCursors(PPtr<Texture2D> texture, const Vector2f& hotSpot)
{
    if (texture.GetInstanceID() == 0)
        return;
    CursorManager& manager = GetManager();
    manager.m_Default = Cursor{0, texture, hotSpot};
    manager.m_Current = manager.m_Default;
}

void SetCursor(PPtr<Texture2D> texture, const Vector2f& hotSpot, int)
{
    CursorManager& manager = GetManager();
    CursorTextureInfo info;
    if (!Describe(texture, info))
    {
        manager.m_Current = manager.m_Default;
        return;
    }
    auto found = manager.m_Cache.find(info.deviceID);
    if (found != manager.m_Cache.end())
    {
        const Vector2f& cached = found->second.m_HotSpot;
        if (std::fabs(cached.x - hotSpot.x) <= kHotSpotEpsilon &&
            std::fabs(cached.y - hotSpot.y) <= kHotSpotEpsilon)
        {
            manager.m_Current = found->second;
            return;
        }
        // Same texture, different hot spot, such as (4, 6) after (5, 6). The old entry must go
        // first, since emplace does not replace an existing key.
        manager.m_Cache.erase(found);
    }
    const Cursor cursor{0, texture, hotSpot};
    manager.m_Cache.emplace(info.deviceID, cursor);
    manager.m_Current = cursor;
}

Rectf GetSoftwareCursorRect(const Vector2f& mouse, const Vector2f& hotSpot, int width, int height)
{
    // The hot spot counts down from the image's top, while y grows upwards. Mouse (100.7, 200.2),
    // hot spot (4, 6) and size 32 x 32 give x 96, y 206 and height -32: the image spans y 174 to
    // 206, with the hot spot near the mouse.
    return Rectf(std::trunc(mouse.x - hotSpot.x), std::trunc(mouse.y + hotSpot.y), static_cast<float>(width),
                 -static_cast<float>(height));
}

void RenderSoftwareCursor()
{
    // Drawing does not create the manager; until some cursor call has done so there is nothing to
    // draw.
    if (s_Manager == nullptr)
        return;
    const Cursor& cursor = s_Manager->m_Current;
    CursorTextureInfo info;
    if (!Describe(cursor.m_Texture, info))
        return;
    if (s_Hooks.isCursorShown != nullptr && !s_Hooks.isCursorShown())
        return;
    InputManager* input = GetInputManagerPtr();
    if (input == nullptr || s_Hooks.drawGUITexture == nullptr)
        return;
    const Rectf rect =
        GetSoftwareCursorRect(input->GetMousePosition(), cursor.m_HotSpot, info.width, info.height);
    s_Hooks.drawGUITexture(rect, cursor.m_Texture, ColorRGBA32(ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f)));
}

void CleanupCursors()
{
    if (s_Manager != nullptr)
    {
        ZELTA_DELETE(s_Manager, kMemInput);
        // Clearing the pointer lets a later call build a new manager. References returned by
        // GetCurrentCursor and GetDefaultCursor do not survive this function.
        s_Manager = nullptr;
    }
}

const Cursor& GetCurrentCursor()
{
    return GetManager().m_Current;
}

const Cursor& GetDefaultCursor()
{
    return GetManager().m_Default;
}
