// The player loop's render step renders the cameras; the early step sends the invisible notifications.
#include "Runtime/Camera/RenderSteps.h"

#include "Runtime/Misc/PlayerLoopCallbacks.h"
#include "Tests/Runtime/Camera/CameraTestSupport.h"

TEST(RenderSteps, RenderFrameStepDrawsEveryCameraAndNotifyStepSendsInvisible)
{
    RenderTestScene scene;
    NullGfxDevice device;
    ScopedGfxDevice installed(device);
    const PlayerLoopCallbacks saved = gPlayerLoopCallbacks;
    InstallRenderingPlayerLoopSteps();
    ASSERT_NE(gPlayerLoopCallbacks.RenderFrame, nullptr);
    scene.AddCamera("Cam");
    MeshRenderer& cube = scene.AddMeshRenderer("Cube", scene.Cube(), nullptr, Vector3f(0, 0, 5));
    gPlayerLoopCallbacks.NotifyInvisibleRenderers();
    gPlayerLoopCallbacks.RenderFrame();
    EXPECT_EQ(RenderMessageLog::Count("PreCull:Cam"), 1u);
    EXPECT_EQ(RenderMessageLog::Count("Visible:Cube"), 1u);
    static_cast<Transform*>(cube.GetGameObject().QueryComponentTransform())->SetPosition(Vector3f(0, 0, -5));
    gPlayerLoopCallbacks.NotifyInvisibleRenderers(); // the frame that saw it ends
    gPlayerLoopCallbacks.RenderFrame();              // no camera sees it now
    gPlayerLoopCallbacks.NotifyInvisibleRenderers();
    EXPECT_EQ(RenderMessageLog::Count("Invisible:Cube"), 1u);
    RemoveRenderingPlayerLoopSteps();
    EXPECT_EQ(gPlayerLoopCallbacks.RenderFrame, nullptr);
    gPlayerLoopCallbacks = saved;
}
