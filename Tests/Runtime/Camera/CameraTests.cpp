// The camera component: its defaults and stored fields, the repairs of loaded values, and the
// projections between world, viewport and screen.
#include "Runtime/Camera/Camera.h"

#include "Runtime/Serialize/ObjectBytes.h"
#include "Tests/Runtime/Camera/CameraTestSupport.h"

// Checks a new camera's values first, then sends changed ones through bytes into a second camera.
TEST(CameraFields, DefaultsAndRoundTripThroughBytes)
{
    RenderTestScene scene;
    Camera& camera = scene.AddCamera("Cam");
    EXPECT_EQ(camera.GetClearFlags(), 1);
    EXPECT_FLOAT_EQ(camera.GetBackgroundColor().r, 0.192f);
    EXPECT_FLOAT_EQ(camera.GetBackgroundColor().g, 0.302f);
    EXPECT_FLOAT_EQ(camera.GetBackgroundColor().b, 0.474f);
    EXPECT_FLOAT_EQ(camera.GetBackgroundColor().a, 0.0f);
    EXPECT_EQ(camera.GetNormalizedViewportRect(), Rectf(0, 0, 1, 1));
    EXPECT_FLOAT_EQ(camera.GetNear(), 0.3f);
    EXPECT_FLOAT_EQ(camera.GetFar(), 1000.0f);
    EXPECT_FLOAT_EQ(camera.GetFov(), 60.0f);
    EXPECT_FALSE(camera.GetOrthographic());
    EXPECT_FLOAT_EQ(camera.GetOrthographicSize(), 5.0f);
    EXPECT_FLOAT_EQ(camera.GetDepth(), 0.0f);
    // All 32 layer bits are set, so a new camera leaves no layer out.
    EXPECT_EQ(camera.GetCullingMask(), 0xFFFFFFFFu);
    EXPECT_EQ(camera.GetRenderingPath(), -1);
    EXPECT_EQ(camera.GetTargetDisplay(), 0);
    EXPECT_EQ(camera.GetTargetEye(), 3);
    EXPECT_FALSE(camera.GetHDR());
    EXPECT_TRUE(camera.GetUseOcclusionCulling());
    EXPECT_FLOAT_EQ(camera.GetStereoConvergence(), 10.0f);
    EXPECT_FLOAT_EQ(camera.GetStereoSeparation(), 0.022f);
    EXPECT_FALSE(camera.GetStereoMirrorMode());

    // Each value set here differs from the default checked above, so a field lost on the way would
    // show up in the second camera as its default.
    camera.SetClearFlags(2);
    camera.SetBackgroundColor(ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f));
    camera.SetNormalizedViewportRect(Rectf(0.25f, 0, 0.5f, 0.75f));
    camera.SetNear(1);
    camera.SetFar(50);
    camera.SetFov(45);
    camera.SetOrthographic(true);
    camera.SetOrthographicSize(3);
    camera.SetDepth(-2);
    camera.SetCullingMask(0x55u);
    camera.SetRenderingPath(3);
    camera.SetTargetDisplay(1);
    camera.SetHDR(true);
    dynamic_array<uint8_t> bytes;
    // As an in-memory copy: the owner link stays out, so the copy keeps its own game object.
    ASSERT_TRUE(WriteObjectToVector(camera, bytes, kTransferForCopy));
    Camera& read = scene.AddCamera("Read");
    ASSERT_TRUE(ReadObjectFromVector(read, bytes, kTransferForCopy));
    EXPECT_EQ(read.GetClearFlags(), 2);
    EXPECT_FLOAT_EQ(read.GetBackgroundColor().a, 0.4f);
    EXPECT_EQ(read.GetNormalizedViewportRect(), Rectf(0.25f, 0, 0.5f, 0.75f));
    EXPECT_FLOAT_EQ(read.GetNear(), 1);
    EXPECT_FLOAT_EQ(read.GetFar(), 50);
    EXPECT_FLOAT_EQ(read.GetFov(), 45);
    EXPECT_TRUE(read.GetOrthographic());
    EXPECT_FLOAT_EQ(read.GetOrthographicSize(), 3);
    EXPECT_FLOAT_EQ(read.GetDepth(), -2);
    EXPECT_EQ(read.GetCullingMask(), 0x55u);
    EXPECT_EQ(read.GetRenderingPath(), 3);
    EXPECT_EQ(read.GetTargetDisplay(), 1);
    EXPECT_TRUE(read.GetHDR());
}

TEST(CameraFields, LoadedValuesThatWouldBreakTheProjectionAreRepaired)
{
    RenderTestScene scene;
    Camera& camera = scene.AddCamera("Cam");
    // The setter itself repairs the rectangle, with no CheckConsistency call. The negative x
    // becomes 0, the width of 3 is cut to the full 1, and the NaN height becomes 0.5, which is
    // what remains above y = 0.5.
    camera.SetNormalizedViewportRect(Rectf(-0.5f, 0.5f, 3, std::nanf("")));
    EXPECT_EQ(camera.GetNormalizedViewportRect(), Rectf(0, 0.5f, 1, 0.5f));
    // A near plane behind the camera, a far plane behind that and a field of view of zero: all
    // three must be usable after CheckConsistency.
    camera.SetNear(-1);
    camera.SetFar(-5);
    camera.SetFov(0);
    camera.CheckConsistency();
    // For the planes only the order 0 < near < far is required, not exact values; the field of
    // view must return to its default of 60.
    EXPECT_GT(camera.GetNear(), 0.0f);
    EXPECT_GT(camera.GetFar(), camera.GetNear());
    EXPECT_FLOAT_EQ(camera.GetFov(), 60.0f);
    // Equal planes would divide by zero and a zero field of view has no finite scale, so a bad
    // repair would show as an infinity or NaN among the 16 elements.
    const Matrix4x4f p = camera.GetProjectionMatrix();
    for (int i = 0; i < 16; ++i)
        EXPECT_TRUE(std::isfinite(p[i])) << i;
}

TEST(CameraProjection, WorldViewportAndScreenPointsInBothProjections)
{
    RenderTestScene scene(200, 100);
    Camera& camera = scene.AddCamera("Cam", Vector3f(1, 2, 3));
    camera.SetNormalizedViewportRect(Rectf(0.5f, 0, 0.5f, 1)); // 100 x 100 pixels from x = 100
    for (bool ortho : {false, true})
    {
        camera.SetOrthographic(ortho);
        // Ten units straight ahead of the camera at (1, 2, 3), so it must land in the centre of
        // the viewport.
        const Vector3f ahead(1, 2, 13);
        const Vector3f v = camera.WorldToViewportPoint(ahead);
        EXPECT_NEAR(v.x, 0.5f, 1e-5f);
        EXPECT_NEAR(v.y, 0.5f, 1e-5f);
        EXPECT_NEAR(v.z, 10.0f, 1e-4f); // distance in front, positive in both projections
        const Vector3f s = camera.WorldToScreenPoint(ahead);
        // The viewport's left edge plus half its width: 100 + 0.5 * 100 = 150.
        EXPECT_NEAR(s.x, 150.0f, 1e-3f);
        EXPECT_NEAR(s.y, 50.0f, 1e-3f);
        // One unit off the axis, so the round trip also tests the sideways scale, which a centred
        // point would not.
        const Vector3f side(2, 2, 13);
        // The screen point's z carries the distance from the camera; without it a perspective
        // projection could not be undone to a single point.
        const Vector3f back = camera.ScreenToWorldPoint(camera.WorldToScreenPoint(side));
        EXPECT_NEAR(back.x, side.x, 1e-3f);
        EXPECT_NEAR(back.y, side.y, 1e-3f);
        EXPECT_NEAR(back.z, side.z, 1e-3f);
        Vector3f origin, direction;
        camera.ViewportPointToRay(Vector2f(0.5f, 0.5f), origin, direction);
        EXPECT_NEAR(direction.z, 1.0f, 1e-5f);
        // The ray starts on the near plane, not at the camera: 3 + 0.3 = 3.3.
        EXPECT_NEAR(origin.z, 3.0f + camera.GetNear(), 1e-4f);
    }
    // The camera is still orthographic from the last pass of the loop. The point lies 10 units
    // behind it (-7 - 3), and only the sign of z is checked.
    const Vector3f behind = camera.WorldToViewportPoint(Vector3f(1, 2, -7));
    EXPECT_LT(behind.z, 0.0f);
}
