#pragma once
// The mouse cursor: this platform has no hardware cursor (its handle is always 0), so a cursor
// texture is drawn by the player loop's overlay step at the mouse position. Main thread only.
//
// Textures, the GUI texture drawing and the screen manager's show-cursor state belong to areas
// above the input code; the player supplies them through CursorHooks.
#include <cstdint>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/ColorRGBA32.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"

class Texture2D;

struct CursorTextureInfo
{
    uintptr_t deviceID = 0; // the texture's identifier on the graphics device
    int width = 0;
    int height = 0;
};

struct CursorHooks
{
    // False when the reference names no loaded texture.
    bool (*describeTexture)(PPtr<Texture2D> texture, CursorTextureInfo& info) = nullptr;
    // The screen manager's show-cursor state. Default: shown.
    bool (*isCursorShown)() = nullptr;
    // Draws the texture as a GUI texture in pixel coordinates (the hook saves and restores the
    // device's matrices around it). A negative height draws it flipped, as cursor images are stored.
    void (*drawGUITexture)(const Rectf& rect, PPtr<Texture2D> texture, ColorRGBA32 tint) = nullptr;
};

struct Cursor
{
    intptr_t m_HardwareCursor = 0;
    PPtr<Texture2D> m_Texture;
    Vector2f m_HotSpot;
};

void SetCursorHooks(const CursorHooks& hooks);

// From the player settings' default cursor and hot spot: with a texture, the default and the current
// cursor both become it; without one nothing changes.
void InitializeCursors(PPtr<Texture2D> texture, const Vector2f& hotSpot);
// A script's cursor change (the mode is not used on this platform). No texture: back to the default.
void SetCursor(PPtr<Texture2D> texture, const Vector2f& hotSpot, int mode);
// The overlay step: draws the current cursor's texture at the input manager's mouse position.
void RenderSoftwareCursor();
// Engine clean-up: the cursor manager and its cache are deleted.
void CleanupCursors();

const Cursor& GetCurrentCursor();
const Cursor& GetDefaultCursor();
// The rectangle the cursor texture is drawn in for a mouse position (pixels, origin bottom left).
Rectf GetSoftwareCursorRect(const Vector2f& mouse, const Vector2f& hotSpot, int width, int height);
