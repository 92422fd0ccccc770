// The transform's side of a scene's root list: which roots are listed, in which scene, and that
// reparenting, re-waking and destruction keep the list exact.
#include "Runtime/Graphics/TransformSceneRoots.h"

#include "Tests/Runtime/Graphics/TransformTestSupport.h"

namespace
{
struct FakeScene
{
    TransformRootList roots;
};
FakeScene s_Loading;
FakeScene s_Active;
bool s_Integrating = true;

ZeltaScene* AsScene(FakeScene& scene)
{
    return reinterpret_cast<ZeltaScene*>(&scene);
}
ZeltaScene* SceneForNewRoots()
{
    return s_Integrating ? AsScene(s_Loading) : nullptr;
}
ZeltaScene* ActiveScene()
{
    return AsScene(s_Active);
}
TransformRootList& RootList(ZeltaScene& scene)
{
    return reinterpret_cast<FakeScene&>(scene).roots;
}

std::vector<Transform*> Roots(const FakeScene& scene)
{
    std::vector<Transform*> out;
    for (Transform* t = scene.roots.head; t != nullptr; t = t->GetSceneRootLink().next)
        out.push_back(t);
    EXPECT_EQ(int(out.size()), scene.roots.count);
    EXPECT_EQ(out.empty() ? nullptr : out.back(), scene.roots.tail);
    return out;
}

const TransformSceneRootCallbacks kCallbacks = {SceneForNewRoots, ActiveScene, RootList};

class TransformSceneRoots : public TransformFixture
{
protected:
    void SetUp() override
    {
        TransformFixture::SetUp();
        s_Loading = FakeScene();
        s_Active = FakeScene();
        s_Integrating = true;
        SetTransformSceneRootCallbacks(&kCallbacks);
    }
    void TearDown() override
    {
        TransformFixture::TearDown();
        EXPECT_EQ(s_Loading.roots.count, 0);
        EXPECT_EQ(s_Active.roots.count, 0);
        SetTransformSceneRootCallbacks(nullptr);
    }
};
} // namespace

TEST_F(TransformSceneRoots, RootsFollowParentingWakingAndDestruction)
{
    Transform* root = Make("root");
    Transform* child = Make("child", root);
    EXPECT_EQ(Roots(s_Loading), (std::vector<Transform*>{root}));
    EXPECT_EQ(root->GetScene(), AsScene(s_Loading));
    EXPECT_EQ(child->GetSceneRootLink().scene, nullptr);
    EXPECT_EQ(child->GetScene(), AsScene(s_Loading)) << "a child belongs to its root's scene";

    // Values re-applied to a live root wake it again; it must not be listed twice.
    root->AwakeFromLoad(kAwakeDefault);
    EXPECT_EQ(Roots(s_Loading).size(), 1u);

    // A child that becomes a root joins its old parent's scene, not the active one.
    ASSERT_TRUE(child->SetParent(nullptr));
    EXPECT_EQ(Roots(s_Loading), (std::vector<Transform*>{root, child}));
    EXPECT_TRUE(Roots(s_Active).empty());
    ASSERT_TRUE(child->SetParent(root));
    EXPECT_EQ(Roots(s_Loading), (std::vector<Transform*>{root}));
    ASSERT_TRUE(child->SetParent(nullptr));

    DestroySubtree(root);
    EXPECT_EQ(Roots(s_Loading), (std::vector<Transform*>{child}));
}

TEST_F(TransformSceneRoots, RootsWithoutAnyScene)
{
    // Created while no scene takes new roots: listed nowhere, and its children, once detached, fall
    // back to the active scene.
    s_Integrating = false;
    Transform* root = Make("root");
    Transform* child = Make("child", root);
    EXPECT_EQ(root->GetScene(), nullptr);
    ASSERT_TRUE(child->SetParent(nullptr));
    EXPECT_EQ(Roots(s_Active), (std::vector<Transform*>{child}));
    EXPECT_TRUE(Roots(s_Loading).empty());

    // Without hooks nothing is listed.
    SetTransformSceneRootCallbacks(nullptr);
    Transform* orphan = Make("orphan");
    EXPECT_EQ(orphan->GetScene(), nullptr);
    SetTransformSceneRootCallbacks(&kCallbacks);
}
