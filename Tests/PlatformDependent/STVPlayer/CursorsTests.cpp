/*
 * Checks which cursor is current after start-up and script calls, and what the software cursor
 * draws, without real textures or a renderer. The fixture installs hooks that describe made-up
 * textures, say whether the cursor is shown and record the draws. The tests call the cursor
 * functions, then read back the current cursor or the recorded draws. This state outlives a single
 * test, so the fixture resets it around each one.
 */
#include "PlatformDependent/STVPlayer/Cursors.h"

#include <vector>

#include "Tests/Runtime/Input/InputTestSupport.h"

namespace
{
struct Drawn
{
    Rectf rect;
    int32_t texture;
    ColorRGBA32 tint;
};

std::vector<Drawn>& DrawCalls()
{
    static std::vector<Drawn> s_Calls;
    return s_Calls;
}

bool& CursorShown()
{
    static bool s_Shown = true;
    return s_Shown;
}

// Textures 1..9 exist; texture n is n x 2n pixels on device slot 100 + n, except that 7 and 8 share one.
bool DescribeTexture(PPtr<Texture2D> texture, CursorTextureInfo& info)
{
    const int32_t id = texture.GetInstanceID();
    // IDs 0 (no texture) and 42 both fail here, which is how the tests reach the fallback to the
    // default cursor.
    if (id < 1 || id > 9)
        return false;
    info.deviceID = id == 8 ? 107 : 100 + id;
    info.width = id;
    info.height = 2 * id;
    return true;
}

class Cursors : public InputManagerTest
{
protected:
    void SetUp() override
    {
        InputManagerTest::SetUp();
        CleanupCursors();
        DrawCalls().clear();
        CursorShown() = true;
        CursorHooks hooks;
        hooks.describeTexture = &DescribeTexture;
        hooks.isCursorShown = [] { return CursorShown(); };
        hooks.drawGUITexture = [](const Rectf& rect, PPtr<Texture2D> texture, ColorRGBA32 tint) {
            DrawCalls().push_back({rect, texture.GetInstanceID(), tint});
        };
        SetCursorHooks(hooks);
    }
    void TearDown() override
    {
        CleanupCursors();
        SetCursorHooks(CursorHooks());
        InputManagerTest::TearDown();
    }
};

TEST_F(Cursors, DefaultAndScriptCursors)
{
    InitializeCursors(PPtr<Texture2D>(), Vector2f(1, 1));
    EXPECT_EQ(GetCurrentCursor().m_Texture.GetInstanceID(), 0);
    InitializeCursors(PPtr<Texture2D>(3), Vector2f(1, 2));
    EXPECT_EQ(GetDefaultCursor().m_Texture.GetInstanceID(), 3);
    EXPECT_EQ(GetCurrentCursor().m_Texture.GetInstanceID(), 3);
    EXPECT_EQ(GetCurrentCursor().m_HardwareCursor, 0);

    SetCursor(PPtr<Texture2D>(5), Vector2f(4, 4), 0);
    EXPECT_EQ(GetCurrentCursor().m_Texture.GetInstanceID(), 5);
    // Texture 8 has the device slot of texture 7: with the same hot spot the cached entry is reused.
    SetCursor(PPtr<Texture2D>(7), Vector2f(2, 2), 0);
    // This x is a distinct float about 5e-7 above 2, so the reuse shows that hot spots are
    // compared with a tolerance; an exact comparison would make texture 8 current.
    SetCursor(PPtr<Texture2D>(8), Vector2f(2.0000005f, 2), 0);
    EXPECT_EQ(GetCurrentCursor().m_Texture.GetInstanceID(), 7);
    // A different hot spot replaces the entry.
    SetCursor(PPtr<Texture2D>(8), Vector2f(3, 2), 0);
    EXPECT_EQ(GetCurrentCursor().m_Texture.GetInstanceID(), 8);
    EXPECT_EQ(GetCurrentCursor().m_HotSpot.x, 3.0f);
    // No texture (or one that is gone): back to the default.
    SetCursor(PPtr<Texture2D>(), Vector2f(), 0);
    EXPECT_EQ(GetCurrentCursor().m_Texture.GetInstanceID(), 3);
    // Texture 5 becomes current first, so the return to 3 must come from the failed lookup of 42.
    SetCursor(PPtr<Texture2D>(5), Vector2f(), 0);
    SetCursor(PPtr<Texture2D>(42), Vector2f(), 0);
    EXPECT_EQ(GetCurrentCursor().m_Texture.GetInstanceID(), 3);
}

TEST_F(Cursors, SoftwareCursorRectangleAndTint)
{
    InitializeCursors(PPtr<Texture2D>(4), Vector2f(1.5f, 2.5f));
    m_Input->SetMousePosition(Vector2f(100.7f, 50.2f));
    RenderSoftwareCursor();
    ASSERT_EQ(DrawCalls().size(), 1u);
    // Another draw may reallocate the vector, so this reference is read only before the next
    // render.
    const Drawn& drawn = DrawCalls()[0];
    EXPECT_EQ(drawn.texture, 4);
    // x is 100.7 - 1.5 = 99.2, cut to 99; y adds the hot spot instead, 50.2 + 2.5 = 52.7, cut to
    // 52. Texture 4 is 4 x 8 pixels, and its height is passed on negated.
    EXPECT_FLOAT_EQ(drawn.rect.x, 99.0f);
    EXPECT_FLOAT_EQ(drawn.rect.y, 52.0f);
    EXPECT_FLOAT_EQ(drawn.rect.width, 4.0f);
    EXPECT_FLOAT_EQ(drawn.rect.height, -8.0f);
    EXPECT_EQ(drawn.tint.r, 128);
    EXPECT_EQ(drawn.tint.a, 128);
    // Truncation goes towards zero, also left of the screen.
    EXPECT_FLOAT_EQ(GetSoftwareCursorRect(Vector2f(0.5f, 0), Vector2f(1.0f, 0), 1, 1).x, 0.0f);

    // A count that stays at 1 means the hidden cursor recorded no draw.
    CursorShown() = false;
    RenderSoftwareCursor();
    EXPECT_EQ(DrawCalls().size(), 1u);
    CleanupCursors();
    RenderSoftwareCursor();
    EXPECT_EQ(DrawCalls().size(), 1u);
}
} // namespace
