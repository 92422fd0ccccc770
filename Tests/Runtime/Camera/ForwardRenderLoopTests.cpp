// The forward loop through a recording device: the opaque and transparent orders, the queue split,
// the depth key in both projections, state changes, clears and the sky.
#include "Runtime/Camera/RenderLoops/ForwardRenderLoop.h"

#include "Runtime/Misc/PlayerSettings.h"
#include "Tests/Runtime/Camera/CameraTestSupport.h"
#include "Tests/Runtime/Misc/EngineStateGuards.h"

namespace
{
class ForwardLoop : public ::testing::Test
{
protected:
    void SetUp() override { m_Scene.SetDevice(&m_Device); }

    std::vector<float> DrawnDepths()
    {
        std::vector<float> z;
        for (const RecordingGfxDevice::Draw& d : m_Device.draws)
            z.push_back(d.position.z);
        return z;
    }
    void RenderOnce()
    {
        m_Device.calls.clear();
        m_Device.draws.clear();
        RenderAllCameras();
    }

    RecordingGfxDevice m_Device;
    ScopedGfxDevice m_Installed{m_Device};
    RenderTestScene m_Scene;
};
} // namespace

// Fault: the orthographic depth key must come from GL view space (z negative in front), or the
// orthographic order runs far to near.
TEST_F(ForwardLoop, OpaqueNearToFarTransparentFarToNearInBothProjections)
{
    Camera& camera = m_Scene.AddCamera("Cam");
    Material* opaque = m_Scene.MakeMaterial(m_Scene.MakeShader("Opaque"));
    Material* transparent = m_Scene.MakeMaterial(m_Scene.MakeShader("Transparent", "Transparent", true));
    for (float z : {5.0f, 2.0f, 9.0f})
    {
        m_Scene.AddMeshRenderer("O", m_Scene.Quad(), opaque, Vector3f(0, 0, z));
        m_Scene.AddMeshRenderer("T", m_Scene.Quad(), transparent, Vector3f(0.1f, 0, z + 0.5f));
    }
    for (bool ortho : {false, true})
    {
        camera.SetOrthographic(ortho);
        RenderOnce();
        EXPECT_EQ(DrawnDepths(), (std::vector<float>{2, 5, 9, 9.5f, 5.5f, 2.5f})) << "orthographic " << ortho;
    }
    // Looking the other way (down -z from z = 12): the order follows the view, not world z.
    Transform* t = static_cast<Transform*>(camera.GetGameObject().QueryComponentTransform());
    t->SetPosition(Vector3f(0, 0, 12));
    t->SetRotation(Quaternionf(0, 1, 0, 0)); // half a turn about y
    for (bool ortho : {false, true})
    {
        camera.SetOrthographic(ortho);
        RenderOnce();
        EXPECT_EQ(DrawnDepths(), (std::vector<float>{9, 5, 2, 2.5f, 5.5f, 9.5f})) << "orthographic " << ortho;
    }
}

TEST_F(ForwardLoop, Queue2500IsOpaqueAnd2501TransparentShadowsOnlySkipped)
{
    Camera& camera = m_Scene.AddCamera("Cam");
    Shader* shader = m_Scene.MakeShader("S");
    Material* at2500 = m_Scene.MakeMaterial(shader);
    at2500->SetCustomRenderQueue(2500);
    Material* at2501 = m_Scene.MakeMaterial(shader);
    at2501->SetCustomRenderQueue(2501);
    m_Scene.AddMeshRenderer("A", m_Scene.Quad(), at2500, Vector3f(0, 0, 9));
    m_Scene.AddMeshRenderer("B", m_Scene.Quad(), at2501, Vector3f(0, 0, 2));
    // Drawn into shadow maps only: never in the forward lists.
    m_Scene.AddMeshRenderer("ShadowsOnly", m_Scene.Quad(), at2500, Vector3f(0, 0, 4))
        .SetShadowCastingMode(kShadowCastingShadowsOnly);
    CullResults results;
    camera.Cull(results);
    ForwardRenderLists lists;
    BuildForwardRenderLists(camera, results, lists);
    ASSERT_EQ(lists.opaque.size(), 1u);
    ASSERT_EQ(lists.transparent.size(), 1u);
    EXPECT_EQ(lists.objects[lists.opaque[0].objectIndex].queue, 2500);
    EXPECT_EQ(lists.objects[lists.transparent[0].objectIndex].queue, 2501);
    EXPECT_TRUE(lists.opaque[0].passKey & kPassKeyFirstPass);
    RenderOnce();
    EXPECT_EQ(DrawnDepths(), (std::vector<float>{9, 2})); // the whole opaque list first
}

TEST_F(ForwardLoop, OpaqueGroupsByMaterialAndSortingValueComesFirst)
{
    m_Scene.AddCamera("Cam");
    Shader* shader = m_Scene.MakeShader("S");
    Material* red = m_Scene.MakeMaterial(shader, ColorRGBAf(1, 0, 0, 1));
    Material* blue = m_Scene.MakeMaterial(shader, ColorRGBAf(0, 0, 1, 1));
    // Interleaved by distance: one pass change per material, not per object.
    for (int i = 0; i < 6; ++i)
        m_Scene.AddMeshRenderer("M", m_Scene.Quad(), i % 2 ? red : blue, Vector3f(0, 0, 2.0f + float(i)));
    RenderOnce();
    ASSERT_EQ(m_Device.draws.size(), 6u);
    EXPECT_EQ(m_Device.setShaderCount, 2);
    const std::vector<float> z = DrawnDepths();
    // Within a material, near to far.
    EXPECT_TRUE((z == std::vector<float>{2, 4, 6, 3, 5, 7}) || (z == std::vector<float>{3, 5, 7, 2, 4, 6}));

    // A higher sorting order draws later whatever its material or distance.
    MeshRenderer& last = m_Scene.AddMeshRenderer("Last", m_Scene.Quad(), red, Vector3f(0, 0, 1));
    last.SetSortingOrder(1);
    RenderOnce();
    ASSERT_EQ(m_Device.draws.size(), 7u);
    EXPECT_EQ(m_Device.draws.back().position.z, 1.0f);
}

TEST_F(ForwardLoop, ClearFlagsTable)
{
    Camera& camera = m_Scene.AddCamera("Cam");
    camera.SetNormalizedViewportRect(Rectf(0.5f, 0, 0.5f, 1));
    Material* sky = m_Scene.MakeMaterial(m_Scene.MakeShader("Sky"));
    struct Case
    {
        int flags;
        bool withSky;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {kCameraClearSkybox, false, {"Clear7 scissored"}},
        {kCameraClearSkybox, true, {"Clear6 scissored"}}, // then the sky's draws
        {kCameraClearSolidColor, false, {"Clear7 scissored"}},
        {kCameraClearSolidColor, true, {"Clear7 scissored"}},
        {kCameraClearDepth, false, {"Clear6 scissored"}},
        {kCameraClearNothing, false, {}},
    };
    for (const Case& c : cases)
    {
        camera.SetClearFlags(c.flags);
        camera.SetSkyboxMaterial(c.withSky ? sky : nullptr);
        const int before = m_Device.setShaderCount;
        RenderOnce();
        std::vector<std::string> calls = m_Device.calls;
        // The sky comes after the clear and before anything else (there is nothing else here).
        while (calls.size() > 1 && calls.back() == "Draw")
            calls.pop_back();
        EXPECT_EQ(calls, c.calls) << c.flags << " " << c.withSky;
        EXPECT_FALSE(m_Device.IsScissorEnabled());
        EXPECT_EQ(m_Device.GetScissorRect().x, 32) << "the camera's own rectangle";
        // The sky (the only material in the scene) is bound only with clear flag 1 and a sky material.
        const bool skyDrawn = m_Device.setShaderCount > before;
        EXPECT_EQ(skyDrawn, c.flags == kCameraClearSkybox && c.withSky) << c.flags << " " << c.withSky;
    }
}

TEST_F(ForwardLoop, DeferredPathsRenderForward)
{
    Camera& camera = m_Scene.AddCamera("Cam");
    Material* m = m_Scene.MakeMaterial(m_Scene.MakeShader("S"));
    m_Scene.AddMeshRenderer("Q", m_Scene.Quad(), m, Vector3f(0, 0, 3));
    for (int path : {-1, 0, 1, 2, 3})
    {
        camera.SetRenderingPath(path);
        EXPECT_EQ(camera.CalculateRenderingPath(), path == 0 ? 0 : 1);
        RenderOnce();
        EXPECT_EQ(m_Device.draws.size(), 1u) << path;
    }
}

TEST_F(ForwardLoop, ViewportsOfTwoCameras)
{
    Camera& left = m_Scene.AddCamera("Left", Vector3f::zero, 0);
    Camera& right = m_Scene.AddCamera("Right", Vector3f::zero, 1);
    left.SetNormalizedViewportRect(Rectf(0, 0, 0.5f, 1));
    right.SetNormalizedViewportRect(Rectf(0.5f, 0.25f, 0.5f, 0.5f));
    Material* m = m_Scene.MakeMaterial(m_Scene.MakeShader("S"));
    m_Scene.AddMeshRenderer("Q", m_Scene.Quad(), m, Vector3f(0, 0, 3));
    RenderOnce();
    ASSERT_EQ(m_Device.draws.size(), 2u);
    EXPECT_EQ(m_Device.draws[0].viewport, RectInt(0, 0, 32, 64));
    EXPECT_EQ(m_Device.draws[1].viewport, RectInt(32, 16, 32, 32));
}

TEST_F(ForwardLoop, CameraBuiltinValuesAreSetForItsDraws)
{
    Camera& camera = m_Scene.AddCamera("Cam", Vector3f(1, 2, 3));
    camera.SetNear(0.5f);
    camera.SetFar(200);
    camera.SetNormalizedViewportRect(Rectf(0, 0, 0.5f, 1));
    RenderOnce();
    int index = -1;
    const BuiltinShaderParamValues& values = m_Device.GetBuiltinParamValues();
    ASSERT_TRUE(IsVectorBuiltinParam("_WorldSpaceCameraPos", &index));
    EXPECT_EQ(values.GetVectorParam(index), Vector4f(1, 2, 3, 1));
    ASSERT_TRUE(IsVectorBuiltinParam("_ProjectionParams", &index));
    EXPECT_EQ(values.GetVectorParam(index), Vector4f(1, 0.5f, 200, 1.0f / 200));
    ASSERT_TRUE(IsVectorBuiltinParam("_ScreenParams", &index));
    EXPECT_EQ(values.GetVectorParam(index).x, 32.0f);
    EXPECT_EQ(values.GetVectorParam(index).y, 64.0f);
    ASSERT_TRUE(IsVectorBuiltinParam("zelta_CameraWorldClipPlanes0", &index));
    const Vector4f nearPlane = values.GetVectorParam(index + kPlaneNear);
    EXPECT_NEAR(nearPlane.z, 1.0f, 1e-5f); // faces along the view (+z here)
    EXPECT_NEAR(nearPlane.w, -3.5f, 1e-4f);
}

TEST_F(ForwardLoop, BackgroundColourIsClearedInLinearSpaceInALinearProject)
{
    ManagerSlotsGuard settingsSlot({ManagerContext::kPlayerSettings});
    Camera& camera = m_Scene.AddCamera("Cam");
    camera.SetClearFlags(kCameraClearSolidColor);
    camera.SetBackgroundColor(ColorRGBAf(0.5f, 0.02f, 1.0f, 0.25f));
    RenderOnce();
    EXPECT_EQ(m_Device.lastClearColor, ColorRGBAf(0.5f, 0.02f, 1.0f, 0.25f)); // no settings: as authored
    PlayerSettings* settings = CreateObjectFromCode<PlayerSettings>(kAwakeDefault);
    SetManagerPtrInContext(ManagerContext::kPlayerSettings, settings);
    settings->SetColorSpace(1);
    RenderOnce();
    EXPECT_NEAR(m_Device.lastClearColor.r, 0.2140f, 1e-4f);
    EXPECT_NEAR(m_Device.lastClearColor.g, 0.02f / 12.92f, 1e-6f);
    EXPECT_NEAR(m_Device.lastClearColor.b, 1.0f, 1e-6f);
    EXPECT_EQ(m_Device.lastClearColor.a, 0.25f); // alpha is not a colour
}
