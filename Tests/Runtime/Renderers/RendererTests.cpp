// The renderer base: its packed sorting value, the checked setters, scene membership and the
// visibility notifications across cameras and frames.
#include "Runtime/Renderers/Renderer.h"

#include "Runtime/BaseClasses/TagManager.h"
#include "Tests/Runtime/BaseClasses/LogCapture.h"
#include "Tests/Runtime/Camera/CameraTestSupport.h"
#include "Tests/Runtime/Misc/EngineStateGuards.h"

// The layer fills the high 16 bits and the order the low 16, each offset by 0x8000, so that
// comparing two packed values as unsigned numbers compares signed layers first and signed orders
// second. For layer -1 and order 5 the halves are 0x7FFF and 0x8005, giving 0x7FFF8005, which is
// below the 0x80008000 of layer 0 and order 0.
TEST(RendererSortingValue, LayerValueHighOrderLowBothShiftedToUnsigned)
{
    struct Case
    {
        int layer, order;
        uint32_t expected;
    };
    const Case cases[] = {
        {0, 0, 0x80008000u}, {-1, 5, 0x7FFF8005u},   {0, -1, 0x80007FFFu},
        {1, 0, 0x80018000u}, {-32768, -32768, 0x0u}, {32767, 32767, 0xFFFFFFFFu},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PackSortingValue(c.layer, c.order), c.expected) << c.layer << " " << c.order;

    RenderTestScene scene;
    MeshRenderer& renderer = scene.AddMeshRenderer("R", scene.Quad(), nullptr, Vector3f::zero);
    EXPECT_EQ(renderer.GetSortingValue(), 0x80008000u);
    // The setters must lead to the same packed value as the free function, so the pair (-1, 5)
    // from the table is used again.
    renderer.SetSortingLayerValueInternal(-1);
    renderer.SetSortingOrder(5);
    EXPECT_EQ(renderer.GetSortingValue(), 0x7FFF8005u);
    // An order beyond 16 bits would wrap into another one; it is held at the edge.
    renderer.SetSortingOrder(40000);
    // Cut to 16 bits, 40000 would read back as 40000 - 65536 = -25536 and move the renderer from
    // the front of its layer to the back.
    EXPECT_EQ(renderer.GetSortingOrder(), 32767);
}

TEST(RendererSetters, LightmapIndexStaticBatchAndSortingLayerAreChecked)
{
    ManagerSlotsGuard tagManager({ManagerContext::kTagManager});
    RenderTestScene scene;
    MeshRenderer& renderer = scene.AddMeshRenderer("R", scene.Quad(), nullptr, Vector3f::zero);
    {
        LogCapture log;
        renderer.SetLightmapIndexInt(70000, kLightmapStatic);
        EXPECT_NE(log.Text().find("Lightmap index must be less than 65535"), std::string::npos) << log.Text();
    }
    // A refused index is stored as 65535, which counts as having no lightmap. Plain truncation
    // would have turned 70000 into 4464, an index that looks valid.
    EXPECT_EQ(renderer.GetLightmapIndex(kLightmapStatic), 65535);
    EXPECT_FALSE(renderer.IsLightmapped());
    // The static and dynamic indices are kept apart; this one is in range and reads back
    // unchanged.
    renderer.SetLightmapIndexInt(3, kLightmapDynamic);
    EXPECT_EQ(renderer.GetLightmapIndex(kLightmapDynamic), 3);

    renderer.SetMaterialCount(2);
    renderer.SetStaticBatchInfo(0, 3);
    EXPECT_EQ(renderer.GetStaticBatchInfo().subMeshCount, 2); // clamped to the material count
    renderer.SetMaterialCount(1);
    // The clamp applies again when the material count drops: the stored 2 becomes 1, so the batch
    // never covers more submeshes than there are material slots.
    EXPECT_EQ(renderer.GetStaticBatchInfo().subMeshCount, 1);

    {
        LogCapture log;
        renderer.SetSortingLayerID(123456789u);
        EXPECT_NE(log.Text().find("Invalid layer id. Please use the unique id of the layer"),
                  std::string::npos);
    }
    // An unknown id leaves the renderer on layer id 0, and the packed value still stands for layer
    // 0 and order 0.
    EXPECT_EQ(renderer.GetSortingLayerID(), 0u);
    EXPECT_EQ(renderer.GetSortingValue(), 0x80008000u);
}

TEST(RendererScene, MembershipFollowsEnabledVisibleAndActive)
{
    RenderTestScene scene;
    // Counts are taken relative to this one, so renderers already registered do not matter.
    const size_t before = GetRendererScene().GetRendererCount();
    MeshRenderer& renderer = scene.AddMeshRenderer("R", scene.Quad(), nullptr, Vector3f::zero);
    EXPECT_TRUE(renderer.IsInScene());
    EXPECT_EQ(GetRendererScene().GetRendererCount(), before + 1);
    // Enabled, visible and active are switched off one at a time, each restored before the next,
    // so every failed membership check has a single cause.
    renderer.SetEnabled(false);
    EXPECT_FALSE(renderer.IsInScene());
    renderer.SetEnabled(true);
    renderer.SetVisible(false);
    EXPECT_FALSE(renderer.IsInScene());
    renderer.SetVisible(true);
    renderer.GetGameObject().Deactivate(kDeactivateNormal);
    EXPECT_FALSE(renderer.IsInScene());
    renderer.GetGameObject().Activate();
    EXPECT_TRUE(renderer.IsInScene());

    // Nodes swapped into a freed slot keep a handle that names them.
    MeshRenderer& second = scene.AddMeshRenderer("S", scene.Quad(), nullptr, Vector3f::zero);
    MeshRenderer& third = scene.AddMeshRenderer("T", scene.Quad(), nullptr, Vector3f::zero);
    // If the three renderers hold slots 0, 1 and 2, removing the first moves the last into slot 0.
    // Its stored handle must change with it, or a later removal through that handle would take out
    // another renderer's node.
    renderer.SetEnabled(false);
    for (MeshRenderer* r : {&second, &third})
        EXPECT_EQ(GetRendererScene().GetNodes()[r->GetSceneHandle()].renderer, r);
    DestroyObjectHighLevel(&second.GetGameObject(), true);
    EXPECT_EQ(GetRendererScene().GetNodes()[third.GetSceneHandle()].renderer, &third);
    // The first renderer is disabled and the second destroyed, which leaves only the third above
    // the starting count.
    EXPECT_EQ(GetRendererScene().GetRendererCount(), before + 1);
}

TEST(RendererVisibility, NotifiedOncePerFrameAcrossCamerasAndOnceWhenUnseen)
{
    RenderTestScene scene;
    NullGfxDevice device;
    ScopedGfxDevice installed(device);
    Camera& a = scene.AddCamera("A");
    Camera& b = scene.AddCamera("B");
    MeshRenderer& cube = scene.AddMeshRenderer("Cube", scene.Cube(), nullptr, Vector3f(0, 0, 5));
    (void)b;

    // The notification marks the change from unseen to seen, not each camera's sighting, so two
    // cameras in one frame still give a count of 1.
    RenderAllCameras(); // frame 1: both cameras see it
    EXPECT_EQ(RenderMessageLog::Count("Visible:Cube"), 1u);
    EXPECT_TRUE(cube.IsVisibleInScene());
    RenderAllCameras(); // frame 2: still seen, nothing new
    EXPECT_EQ(RenderMessageLog::Count("Visible:Cube"), 1u);
    EXPECT_EQ(RenderMessageLog::Count("Invisible:Cube"), 0u);

    static_cast<Transform*>(cube.GetGameObject().QueryComponentTransform())->SetPosition(Vector3f(0, 0, -5));
    RenderAllCameras(); // frame 3: behind both cameras
    EXPECT_EQ(RenderMessageLog::Count("Invisible:Cube"), 1u);
    EXPECT_FALSE(cube.IsVisibleInScene());
    RenderAllCameras();
    EXPECT_EQ(RenderMessageLog::Count("Invisible:Cube"), 1u);

    // Seen by one camera only: visible again, once.
    static_cast<Transform*>(cube.GetGameObject().QueryComponentTransform())->SetPosition(Vector3f(0, 0, 5));
    // An empty mask makes this camera cull every layer, which leaves the other one as the sole
    // viewer.
    a.SetCullingMask(0);
    RenderAllCameras();
    // The log's counts add up over the whole test: one from the first frame, one from this return.
    EXPECT_EQ(RenderMessageLog::Count("Visible:Cube"), 2u);
    // Leaving the scene while seen sends the invisible notification at once.
    cube.SetEnabled(false);
    // No frame is rendered between the disabling and this check, so the message comes from the
    // removal itself.
    EXPECT_EQ(RenderMessageLog::Count("Invisible:Cube"), 2u);
}

// Removing a node swaps another into its slot, which would disturb a walk in progress. A renderer
// disabled from a handler therefore leaves the node array only after the notifications, and the
// handles must match the slots again by then.
TEST(RendererVisibility, ScriptDisablingRenderersFromNotificationsLeavesTheSceneConsistent)
{
    RenderTestScene scene;
    NullGfxDevice device;
    ScopedGfxDevice installed(device);
    scene.AddCamera("Cam");
    MeshRenderer& first = scene.AddMeshRenderer("First", scene.Cube(), nullptr, Vector3f(0, 0, 5));
    MeshRenderer& second = scene.AddMeshRenderer("Second", scene.Cube(), nullptr, Vector3f(1, 0, 5));
    // The first one's handler switches the second one off while the scene walks its nodes.
    RenderMessageLog::s_Hook = [&](Zelta::Component& c, const std::string& event)
    {
        if (event == kBecameVisibleEvent && c.GetGameObject().GetName() == std::string("First"))
            second.SetEnabled(false);
    };
    RenderAllCameras();
    // The hook is static and captures locals by reference, so it has to be cleared before they go
    // out of scope.
    RenderMessageLog::s_Hook = nullptr;
    EXPECT_TRUE(first.IsInScene());
    EXPECT_FALSE(second.IsInScene());
    for (size_t i = 0; i < GetRendererScene().GetNodeCount(); ++i)
    {
        Renderer* r = GetRendererScene().GetNodes()[i].renderer;
        ASSERT_NE(r, nullptr); // removals applied once the notifications are over
        EXPECT_EQ(r->GetSceneHandle(), int(i));
    }
}

TEST(RendererMaterials, InstantiatedMaterialIsTheRenderersOwnCopyAndGrowsTheSlots)
{
    RenderTestScene scene;
    Material* shared = scene.MakeMaterial(scene.MakeShader("S"), ColorRGBAf(1, 0, 0, 1));
    shared->SetName("Red");
    MeshRenderer& renderer = scene.AddMeshRenderer("R", scene.Quad(), shared, Vector3f::zero);
    MeshRenderer& other = scene.AddMeshRenderer("O", scene.Quad(), shared, Vector3f::zero);
    // The first call copies the shared material and puts the copy into this renderer's slot; the
    // other renderer keeps the shared one.
    Material* own = renderer.GetAndAssignInstantiatedMaterial(0);
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own, shared);
    EXPECT_STREQ(own->GetName(), "Red (Instance)");
    EXPECT_EQ(renderer.GetMaterial(0), own);
    EXPECT_EQ(other.GetMaterial(0), shared);
    EXPECT_EQ(renderer.GetAndAssignInstantiatedMaterial(0), own); // made once
    own->SetColor("_Color", ColorRGBAf(0, 1, 0, 1));
    EXPECT_EQ(shared->GetColor("_Color").g, 0.0f);

    // Slot 2 of a renderer with one material: the slots grow to three, the new ones empty.
    EXPECT_EQ(other.GetAndAssignInstantiatedMaterial(2), nullptr);
    // Index 2 needs three slots. The result is null because the new slot holds no material to
    // copy.
    EXPECT_EQ(other.GetMaterialCount(), 3);
    EXPECT_EQ(other.GetMaterial(0), shared);

    // The copy goes with its renderer.
    const int32_t ownID = own->GetInstanceID();
    DestroyObjectHighLevel(&renderer.GetGameObject(), true);
    EXPECT_EQ(Object::IDToPointer(ownID), nullptr);
}

TEST(MeshFilterMesh, InstantiatedMeshIsACopyThatTheRendererDraws)
{
    RenderTestScene scene;
    Mesh* quad = scene.Quad();
    quad->SetName("Quad");
    MeshRenderer& renderer = scene.AddMeshRenderer("R", quad, nullptr, Vector3f::zero);
    auto* filter =
        static_cast<MeshFilter*>(renderer.GetGameObject().QueryComponentByType(TypeOf<MeshFilter>()));
    Mesh* own = filter->GetInstantiatedMesh();
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own, quad);
    EXPECT_STREQ(own->GetName(), "Quad Instance");
    EXPECT_EQ(own->GetVertexCount(), quad->GetVertexCount());
    EXPECT_EQ(own->GetIndexBuffer(), quad->GetIndexBuffer());
    // The filter hands its copy to the renderer on the same object, so later vertex edits show in
    // what is drawn.
    EXPECT_EQ(renderer.GetMesh(), own); // passed on to the renderer
    EXPECT_EQ(filter->GetInstantiatedMesh(), own);
    // The four corners span (0, 0, 0) to (2, 2, 0), so the recalculated bounds differ from those
    // of the source quad.
    const Vector3f moved[4] = {{0, 0, 0}, {0, 2, 0}, {2, 2, 0}, {2, 0, 0}};
    ASSERT_TRUE(own->SetVertices(moved, 4));
    own->RecalculateBounds();
    EXPECT_NE(own->GetBounds(), quad->GetBounds()); // the shared one is untouched
    const int32_t ownID = own->GetInstanceID();
    DestroyObjectHighLevel(&renderer.GetGameObject(), true);
    EXPECT_EQ(Object::IDToPointer(ownID), nullptr);
}
