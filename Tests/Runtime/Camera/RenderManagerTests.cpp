// The camera order and the changes asked for while a render pass runs.
#include "Runtime/Camera/RenderManager.h"

#include "Tests/Runtime/Camera/CameraTestSupport.h"

namespace
{
std::vector<std::string> OnscreenNames()
{
    std::vector<std::string> names;
    for (int32_t id : GetRenderManager().GetOnscreenCameraIDs())
        if (Camera* c = dynamic_instanceID_cast<Camera>(id))
            names.push_back(c->GetGameObject().GetName());
        else
            names.push_back("<gone>");
    return names;
}

using Names = std::vector<std::string>;
} // namespace

TEST(RenderManagerOrder, AscendingDepthTiesInAddOrderOffscreenApart)
{
    RenderTestScene scene;
    scene.AddCamera("D1", Vector3f::zero, 1);
    scene.AddCamera("Dm1", Vector3f::zero, -1);
    scene.AddCamera("D0", Vector3f::zero, 0);
    scene.AddCamera("D0b", Vector3f::zero, 0);
    EXPECT_EQ(OnscreenNames(), (Names{"Dm1", "D0", "D0b", "D1"}));

    // Re-enabling puts a camera after the others of its depth; a depth change moves it.
    Camera& d0 =
        *static_cast<Camera*>(dynamic_instanceID_cast<Camera>(GetRenderManager().GetOnscreenCameraIDs()[1]));
    d0.SetEnabled(false);
    d0.SetEnabled(true);
    EXPECT_EQ(OnscreenNames(), (Names{"Dm1", "D0b", "D0", "D1"}));
    d0.SetDepth(5);
    EXPECT_EQ(OnscreenNames(), (Names{"Dm1", "D0b", "D1", "D0"}));
    d0.SetEnabled(false);
    EXPECT_EQ(OnscreenNames(), (Names{"Dm1", "D0b", "D1"}));

    // A camera with a target texture moves to the off-screen list, rendered before all on-screen ones.
    Camera& offscreen = scene.AddCamera("Offscreen", Vector3f::zero, 9);
    offscreen.SetTargetTexture(PPtr<RenderTexture>(123456));
    EXPECT_EQ(OnscreenNames(), (Names{"Dm1", "D0b", "D1"}));
    ASSERT_EQ(GetRenderManager().GetOffscreenCameraIDs().size(), 1u);
    EXPECT_EQ(GetRenderManager().GetOffscreenCameraIDs()[0], offscreen.GetInstanceID());
    NullGfxDevice device;
    ScopedGfxDevice installed(device);
    RenderAllCameras();
    ASSERT_FALSE(RenderMessageLog::s_Entries.empty());
    EXPECT_EQ(RenderMessageLog::s_Entries[0], "PreCull:Offscreen");
}

TEST(RenderManagerOrder, CamerasRenderInListOrderEachFrame)
{
    RenderTestScene scene;
    NullGfxDevice device;
    ScopedGfxDevice installed(device);
    scene.AddCamera("Late", Vector3f::zero, 2);
    scene.AddCamera("Early", Vector3f::zero, -3);
    scene.AddCamera("Mid", Vector3f::zero, 0);
    RenderAllCameras();
    const Names expected{"PreCull:Early", "PreRender:Early", "PostRender:Early",
                         "PreCull:Mid",   "PreRender:Mid",   "PostRender:Mid",
                         "PreCull:Late",  "PreRender:Late",  "PostRender:Late"};
    EXPECT_EQ(RenderMessageLog::s_Entries, expected);
}

// Fault: removals were applied before additions, so a camera added and destroyed in one pass stayed
// listed and was rendered after it was freed.
TEST(RenderManagerPending, CameraAddedAndDestroyedInOnePassIsNotListed)
{
    RenderTestScene scene;
    NullGfxDevice device;
    ScopedGfxDevice installed(device);
    scene.AddCamera("Main");
    int32_t transientID = 0;
    RenderMessageLog::s_Hook = [&](Zelta::Component& c, const std::string& event)
    {
        if (event != kPreCullEvent || c.GetGameObject().GetName() != std::string("Main") || transientID != 0)
            return;
        Camera& transient = scene.AddCamera("Transient", Vector3f::zero, 10);
        transientID = transient.GetInstanceID();
        EXPECT_EQ(OnscreenNames(), (Names{"Main"})); // waits for the pass to end
        DestroyObjectHighLevel(&transient.GetGameObject(), true);
    };
    RenderAllCameras();
    RenderMessageLog::s_Hook = nullptr;
    EXPECT_NE(transientID, 0);
    EXPECT_EQ(OnscreenNames(), (Names{"Main"}));
    EXPECT_EQ(GetRenderManager().GetPendingCount(), 0u);
    RenderAllCameras(); // nothing freed is reached
    EXPECT_EQ(RenderMessageLog::Count("PreCull:Transient"), 0u);
}

TEST(RenderManagerPending, CameraDestroyedMidPassIsSkippedAndAddedOnesJoinAfter)
{
    RenderTestScene scene;
    NullGfxDevice device;
    ScopedGfxDevice installed(device);
    scene.AddCamera("First", Vector3f::zero, 0);
    Camera& second = scene.AddCamera("Second", Vector3f::zero, 1);
    bool added = false;
    RenderMessageLog::s_Hook = [&](Zelta::Component& c, const std::string& event)
    {
        if (event == kPostRenderEvent && c.GetGameObject().GetName() == std::string("First") && !added)
        {
            added = true;
            DestroyObjectHighLevel(&second.GetGameObject(), true);
            scene.AddCamera("Third", Vector3f::zero, -1);
        }
    };
    RenderAllCameras();
    RenderMessageLog::s_Hook = nullptr;
    EXPECT_EQ(RenderMessageLog::Count("PreCull:Second"), 0u);
    EXPECT_EQ(RenderMessageLog::Count("PreCull:Third"), 0u);
    EXPECT_EQ(OnscreenNames(), (Names{"Third", "First"}));
    Camera* current = GetRenderManager().GetCurrentCamera();
    ASSERT_NE(current, nullptr);
    EXPECT_STREQ(current->GetGameObject().GetName(), "First"); // the last camera rendered
}

// A current camera disabled during a pass is still the first listed when the removal is asked: the
// current camera is chosen once the pass has applied its changes, never a camera no longer listed.
TEST(RenderManagerPending, CurrentCameraRemovedMidPassHandsOverToAListedOne)
{
    RenderTestScene scene;
    NullGfxDevice device;
    ScopedGfxDevice installed(device);
    Camera& first = scene.AddCamera("First", Vector3f::zero, 0);
    scene.AddCamera("Second", Vector3f::zero, 1);
    RenderMessageLog::s_Hook = [&](Zelta::Component& c, const std::string& event)
    {
        if (event == kPostRenderEvent && c.GetGameObject().GetName() == std::string("Second"))
        {
            GetRenderManager().SetCurrentCamera(&first);
            first.SetEnabled(false);
        }
    };
    RenderAllCameras();
    RenderMessageLog::s_Hook = nullptr;
    Camera* current = GetRenderManager().GetCurrentCamera();
    ASSERT_NE(current, nullptr);
    EXPECT_STREQ(current->GetGameObject().GetName(), "Second");
}

// A camera disabled from its own OnPreCull is culled (its renderers are notified) but not rendered
// this frame.
TEST(RenderManagerPending, CameraDisabledInOnPreCullIsCulledButNotRendered)
{
    RenderTestScene scene;
    NullGfxDevice device;
    ScopedGfxDevice installed(device);
    Camera& camera = scene.AddCamera("Cam");
    scene.AddMeshRenderer("Cube", scene.Cube(), nullptr, Vector3f(0, 0, 5));
    RenderMessageLog::s_Hook = [&](Zelta::Component&, const std::string& event)
    {
        if (event == kPreCullEvent)
            camera.SetEnabled(false);
    };
    RenderAllCameras();
    RenderMessageLog::s_Hook = nullptr;
    EXPECT_EQ(RenderMessageLog::s_Entries, (Names{"PreCull:Cam", "Visible:Cube", "WillRender:Cube"}));
    EXPECT_TRUE(GetRenderManager().GetOnscreenCameraIDs().empty());
}

TEST(RenderManagerCallbacks, ScriptDelegatesAndRenderObjectRunInOrder)
{
    RenderTestScene scene;
    NullGfxDevice device;
    ScopedGfxDevice installed(device);
    scene.AddCamera("Cam");
    static std::vector<std::string> s_Calls;
    s_Calls.clear();
    const CameraScriptCallbacks saved = gCameraScriptCallbacks;
    gCameraScriptCallbacks.preCull = [](Camera&) { s_Calls.push_back("preCull"); };
    gCameraScriptCallbacks.preRender = [](Camera&) { s_Calls.push_back("preRender"); };
    gCameraScriptCallbacks.postRender = [](Camera&) { s_Calls.push_back("postRender"); };
    auto onRenderObject = [](void*) { s_Calls.push_back("renderObject"); };
    GetRenderManager().AddOnRenderObject(onRenderObject, nullptr);
    RenderAllCameras();
    GetRenderManager().RemoveOnRenderObject(onRenderObject, nullptr);
    gCameraScriptCallbacks = saved;
    EXPECT_EQ(s_Calls, (Names{"preCull", "preRender", "postRender", "renderObject"}));
}

// Scripts run from inside the culling (the renderers' notifications) may destroy the camera itself.
TEST(RenderManagerPending, CameraDestroyedByARendererScriptDuringCullingIsLeftAlone)
{
    RenderTestScene scene;
    NullGfxDevice device;
    ScopedGfxDevice installed(device);
    Camera& camera = scene.AddCamera("Cam");
    scene.AddCamera("Other", Vector3f::zero, 1);
    scene.AddMeshRenderer("Cube", scene.Cube(), nullptr, Vector3f(0, 0, 5));
    for (const char* trigger : {kBecameVisibleEvent, kWillRenderEvent})
    {
        Camera* doomed =
            trigger == kBecameVisibleEvent ? &camera : &scene.AddCamera("Second", Vector3f::zero, -1);
        RenderMessageLog::s_Entries.clear();
        RenderMessageLog::s_Hook = [&](Zelta::Component&, const std::string& event)
        {
            if (event == trigger && doomed != nullptr)
            {
                DestroyObjectHighLevel(&doomed->GetGameObject(), true);
                doomed = nullptr;
            }
        };
        RenderAllCameras();
        RenderMessageLog::s_Hook = nullptr;
        EXPECT_EQ(doomed, nullptr) << trigger;
        EXPECT_EQ(GetRenderManager().GetOnscreenCameraIDs().size(), 1u) << trigger;
        EXPECT_EQ(RenderMessageLog::Count("PreCull:Other"), 1u) << trigger; // the pass goes on
    }
}
