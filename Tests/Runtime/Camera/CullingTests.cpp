// Culling by frustum, layer mask and per-layer distances (planar and spherical).
#include "Runtime/Camera/Culling/CullingParameters.h"

#include "Tests/Runtime/BaseClasses/LogCapture.h"
#include "Tests/Runtime/Camera/CameraTestSupport.h"

namespace
{
std::vector<std::string> VisibleNames(Camera& camera)
{
    CullResults results;
    camera.Cull(results);
    EXPECT_TRUE(results.isValid);
    std::vector<std::string> names;
    for (int index : results.visibleNodes)
        names.push_back(GetRendererScene().GetNodes()[index].renderer->GetGameObject().GetName());
    std::sort(names.begin(), names.end());
    return names;
}
using Names = std::vector<std::string>;
} // namespace

TEST(CameraCulling, FrustumLayerMaskAndLayerDistances)
{
    RenderTestScene scene;
    Camera& camera = scene.AddCamera("Cam"); // at the origin looking down +z, 60 degrees, square
    camera.SetFar(100);
    Mesh* cube = scene.Cube();
    struct Case
    {
        const char* name;
        Vector3f position;
        int layer;
        bool visible;
    };
    // Half the view's width at z = 10.5 (a unit cube's far face at z = 10) is 10.5 tan(30) = 6.06: a
    // cube at x = 6.2 reaches in across the edge, one at x = 6.7 does not.
    const Case cases[] = {
        {"Ahead", {0, 0, 5}, 0, true},           {"Behind", {0, 0, -5}, 0, false},
        {"BeyondFar", {0, 0, 150}, 0, false},    {"AcrossFar", {0, 0, 100.3f}, 0, true},
        {"OnRightEdge", {6.2f, 0, 10}, 0, true}, {"PastRightEdge", {6.7f, 0, 10}, 0, false},
        {"OnTopEdge", {0, 6.2f, 10}, 0, true},   {"PastBottomEdge", {0, -6.7f, 10}, 0, false},
        {"MaskedLayer", {0, 0, 5}, 3, false},    {"NearLayer4", {0, 0, 8}, 4, true},
        {"FarLayer4", {0, 0, 12}, 4, false},     {"FarLayer0", {0, 0, 12}, 0, true},
    };
    Names expected;
    for (const Case& c : cases)
    {
        scene.AddMeshRenderer(c.name, cube, nullptr, c.position, c.layer);
        if (c.visible)
            expected.push_back(c.name);
    }
    std::sort(expected.begin(), expected.end());
    camera.SetCullingMask(~(1u << 3));
    ASSERT_TRUE(camera.SetLayerCullDistance(4, 10));
    EXPECT_EQ(VisibleNames(camera), expected);
}

TEST(CameraCulling, SphericalDistancesCullByDistanceToTheCentre)
{
    RenderTestScene scene;
    Camera& camera = scene.AddCamera("Cam");
    camera.SetFov(120); // wide enough that the side objects are inside the frustum
    Mesh* cube = scene.Cube();
    scene.AddMeshRenderer("Ahead11", cube, nullptr, Vector3f(0, 0, 11), 5);
    scene.AddMeshRenderer("Ahead9", cube, nullptr, Vector3f(0, 0, 9), 5);
    scene.AddMeshRenderer("Side", cube, nullptr, Vector3f(7, 0, 7.5f), 5); // 10.26 away, 7.5 deep
    scene.AddMeshRenderer("OtherLayer", cube, nullptr, Vector3f(0, 0, 11), 6);
    ASSERT_TRUE(camera.SetLayerCullDistance(5, 10));
    EXPECT_EQ(VisibleNames(camera), (Names{"Ahead9", "OtherLayer", "Side"})); // planar: by depth
    camera.SetLayerCullSpherical(true);
    EXPECT_EQ(VisibleNames(camera), (Names{"Ahead9", "OtherLayer"}));
}

TEST(CameraCulling, OrthographicVolumeIsABox)
{
    RenderTestScene scene;
    Camera& camera = scene.AddCamera("Cam");
    camera.SetOrthographic(true);
    camera.SetOrthographicSize(2);
    camera.SetFar(50);
    Mesh* cube = scene.Cube();
    scene.AddMeshRenderer("Inside", cube, nullptr, Vector3f(2.3f, 0, 40));
    scene.AddMeshRenderer("Outside", cube, nullptr, Vector3f(2.6f, 0, 40));
    scene.AddMeshRenderer("Behind", cube, nullptr, Vector3f(0, 0, -1));
    EXPECT_EQ(VisibleNames(camera), (Names{"Inside"}));
}

// Fault: a layer number used as a shift must be below 32; beyond it the shift is undefined and
// the index runs past the 32 distances.
TEST(CameraCulling, LayerNumbersOutsideTheMaskAreRefused)
{
    RenderTestScene scene;
    Camera& camera = scene.AddCamera("Cam");
    {
        LogCapture log;
        EXPECT_FALSE(camera.SetLayerCullDistance(32, 5));
        EXPECT_FALSE(camera.SetLayerCullDistance(-1, 5));
        EXPECT_NE(log.Text().find("outside the 32 layers"), std::string::npos);
    }
    MeshRenderer& renderer = scene.AddMeshRenderer("Cube", scene.Cube(), nullptr, Vector3f(0, 0, 5));
    GetRendererScene().SetLayer(renderer.GetSceneHandle(), 40); // as a damaged file could give
    EXPECT_EQ(GetRendererScene().GetNodes()[renderer.GetSceneHandle()].layerMask, 0u);
    EXPECT_TRUE(VisibleNames(camera).empty());
    renderer.LayerChanged(); // back to its game object's layer
    EXPECT_EQ(VisibleNames(camera), (Names{"Cube"}));
}

TEST(CameraCulling, RecursiveCullingOfOneCameraIsRefused)
{
    RenderTestScene scene;
    Camera& camera = scene.AddCamera("Cam");
    std::string logged;
    // Culling from inside the culling (a renderer's OnWillRenderObject culls the same camera).
    scene.AddMeshRenderer("Cube", scene.Cube(), nullptr, Vector3f(0, 0, 5));
    RenderMessageLog::s_Hook = [&](Zelta::Component&, const std::string& event)
    {
        if (event == kWillRenderEvent)
        {
            LogCapture log;
            CullResults inner;
            camera.Cull(inner);
            logged = log.Text();
            EXPECT_FALSE(inner.isValid);
        }
    };
    CullResults results;
    camera.Cull(results);
    RenderMessageLog::s_Hook = nullptr;
    EXPECT_NE(logged.find("Recursive culling with the same camera is not possible."), std::string::npos);
}

// Bounds are refreshed only for renderers whose transform (or a parent's) moved: the moved ones are
// culled by their new place, the others keep the bounds the scene holds.
TEST(CameraCulling, MovedTransformsRefreshTheirBoundsOnly)
{
    RenderTestScene scene;
    Camera& camera = scene.AddCamera("Cam");
    Mesh* cube = scene.Cube();
    MeshRenderer& moved = scene.AddMeshRenderer("Moved", cube, nullptr, {0, 0, 5});
    MeshRenderer& child = scene.AddMeshRenderer("Child", cube, nullptr, {2, 0, 5});
    MeshRenderer& still = scene.AddMeshRenderer("Still", cube, nullptr, {-2, 0, 5});
    GameObject& parent = scene.AddGameObject("Parent", {0, 0, 0}, false);
    auto transformOf = [](Renderer& r) { return r.GetTransform(); };
    transformOf(child)->SetParent(static_cast<Transform*>(parent.QueryComponentTransform()));
    EXPECT_EQ(VisibleNames(camera), (Names{"Child", "Moved", "Still"}));

    // Behind the camera: a renderer whose bounds were recomputed would be seen again.
    RendererScene& rendererScene = GetRendererScene();
    const AABB behind(Vector3f(0, 0, -50), Vector3f::one);
    rendererScene.SetWorldBounds(still.GetSceneHandle(), behind);
    transformOf(moved)->SetPosition({0, 0, -5});
    static_cast<Transform*>(parent.QueryComponentTransform())->SetPosition({0, 0, -20});
    EXPECT_EQ(VisibleNames(camera), Names{});
    EXPECT_FALSE(rendererScene.IsDirty(moved.GetSceneHandle()));

    // A bounds change (another mesh) marks the node as well; moving back brings the others in.
    transformOf(moved)->SetPosition({0, 0, 5});
    static_cast<Transform*>(parent.QueryComponentTransform())->SetPosition({0, 0, 0});
    still.SetSharedMesh(PPtr<Mesh>(cube));
    EXPECT_TRUE(rendererScene.IsDirty(still.GetSceneHandle()));
    EXPECT_EQ(VisibleNames(camera), (Names{"Child", "Moved", "Still"}));
}

// A mesh edited in place tells none of its renderers; the next bounds update still sees the change
// (its vertices moved behind the camera, then its bounds set back in front).
TEST(CameraCulling, MeshEditedInPlaceRefreshesItsRenderersBounds)
{
    RenderTestScene scene;
    Camera& camera = scene.AddCamera("Cam");
    Mesh* cube = scene.Cube();
    scene.AddMeshRenderer("Edited", cube, nullptr, {0, 0, 5});
    EXPECT_EQ(VisibleNames(camera), Names{"Edited"});

    std::vector<Vector3f> behind;
    for (int i = 0; i < 8; ++i)
        behind.push_back(Vector3f(i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? -40.0f : -41.0f));
    ASSERT_TRUE(cube->SetVertices(behind.data(), behind.size()));
    cube->RecalculateBounds();
    EXPECT_EQ(VisibleNames(camera), Names{});

    cube->SetBounds(AABB(Vector3f::zero, Vector3f::one));
    EXPECT_EQ(VisibleNames(camera), Names{"Edited"});
}
