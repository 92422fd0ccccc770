// Destroying game object hierarchies with real transforms: survivors of hide flag 64 keep sound
// links, and wide trees are torn down from the end.
#include "Tests/Runtime/Graphics/TransformTestSupport.h"

namespace
{
class TransformDestruction : public TransformFixture
{
protected:
    // root > a > (b > c, d)
    void MakeTree()
    {
        m_Root = Make("root");
        m_A = Make("a", m_Root);
        m_B = Make("b", m_A);
        m_C = Make("c", m_B);
        m_D = Make("d", m_A);
    }
    static int32_t ID(Transform* t) { return t->GetGameObject().GetInstanceID(); }
    Transform* m_Root = nullptr;
    Transform* m_A = nullptr;
    Transform* m_B = nullptr;
    Transform* m_C = nullptr;
    Transform* m_D = nullptr;
};

// The hierarchy used to be refused whole when one object in it had hide flag 64; that object alone
// is skipped, with the refusal message for it and for each of its components.
TEST_F(TransformDestruction, ProtectedGameObjectSurvivesItsHierarchyWhole)
{
    MakeTree();
    GameObject& b = m_B->GetGameObject();
    Listen(m_B);
    b.SetHideFlags(kDontAllowDestruction); // passed on to its components
    const int32_t gone[] = {ID(m_A), ID(m_C), ID(m_D)};
    LogCapture log;
    EXPECT_TRUE(DestroyObjectHighLevel(&m_A->GetGameObject()));
    // The game object, its transform and its listener.
    EXPECT_EQ(log.Count("Destroying object \"b\" is not allowed at this time."), 3u);
    for (int32_t id : gone)
        EXPECT_EQ(Object::IDToPointer(id), nullptr);
    ASSERT_EQ(b.GetComponentCount(), 2);
    EXPECT_EQ(b.QueryComponentTransform(), m_B);
    EXPECT_EQ(&m_B->GetGameObject(), &b);
    EXPECT_FALSE(b.IsDestroying());
    // Its parent and its child were destroyed: the transform lost both links.
    EXPECT_EQ(m_B->GetParent(), nullptr);
    EXPECT_EQ(m_B->GetChildrenCount(), 0);
    EXPECT_EQ(m_Root->GetChildrenCount(), 0);
    EXPECT_TRUE(CheckTransformInvariants(*m_Root));
    m_B->EnsureTransformHierarchyExists();
    EXPECT_TRUE(CheckTransformInvariants(*m_B));
    EXPECT_TRUE(m_B->SetParent(m_Root));
    EXPECT_TRUE(CheckTransformInvariants(*m_Root));
    b.SetHideFlags(0);
    EXPECT_TRUE(DestroyObjectHighLevel(&b));
    EXPECT_EQ(m_Root->GetChildrenCount(), 0);
}

// Only a component protected (set on it after it was added): it survives without its game object,
// and a game object that is kept drops the components that are not.
TEST_F(TransformDestruction, ProtectedObjectsAmongDestroyedOnes)
{
    struct Case
    {
        const char* what;
        bool protectGameObject;
        bool protectTransform;
    };
    const Case cases[] = {
        {"transform only", false, true},
        {"game object only", true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        MakeTree();
        GameObject& b = m_B->GetGameObject();
        Listen(m_B);
        Zelta::Component* listener = b.GetComponentPtrAtIndex(1);
        const int32_t listenerID = listener->GetInstanceID();
        const int32_t transformID = m_B->GetInstanceID();
        const int32_t gameObjectID = b.GetInstanceID();
        const int32_t childID = ID(m_C);
        if (c.protectGameObject)
            b.Object::SetHideFlags(kDontAllowDestruction);
        if (c.protectTransform)
            m_B->SetHideFlags(kDontAllowDestruction);
        LogCapture log;
        EXPECT_TRUE(DestroyObjectHighLevel(&m_A->GetGameObject()));
        EXPECT_EQ(log.Count("Destroying object \"b\" is not allowed at this time."), 1u);
        EXPECT_EQ(Object::IDToPointer(listenerID), nullptr);
        EXPECT_EQ(Object::IDToPointer(childID), nullptr);
        if (c.protectTransform)
        {
            EXPECT_EQ(Object::IDToPointer(gameObjectID), nullptr);
            ASSERT_EQ(Object::IDToPointer(transformID), m_B);
            EXPECT_EQ(m_B->GetGameObjectPtr(), nullptr);
            EXPECT_EQ(m_B->GetParent(), nullptr);
            EXPECT_EQ(m_B->GetChildrenCount(), 0);
            m_B->SetHideFlags(0);
            EXPECT_TRUE(DestroyObjectHighLevel(m_B));
            EXPECT_EQ(Object::IDToPointer(transformID), nullptr);
        }
        else
        {
            ASSERT_EQ(Object::IDToPointer(gameObjectID), &b);
            // The transform stays with it, unprotected: a game object always has one.
            ASSERT_EQ(b.GetComponentCount(), 1);
            EXPECT_EQ(b.QueryComponentTransform(), m_B);
            EXPECT_EQ(m_B->GetParent(), nullptr);
            b.Object::SetHideFlags(0);
            EXPECT_TRUE(DestroyObjectHighLevel(&b));
            EXPECT_EQ(Object::IDToPointer(transformID), nullptr);
        }
        EXPECT_TRUE(CheckTransformInvariants(*m_Root));
    }
}

// A parent with many children is torn down from its last child; the store and the parent's
// siblings are untouched.
TEST_F(TransformDestruction, WideTreeDestroyedWithItsParent)
{
    Transform* root = Make("root");
    Transform* wide = Make("wide", root);
    Transform* after = Make("after", root);
    std::vector<int32_t> ids;
    for (int i = 0; i < 3000; ++i)
        ids.push_back(ID(Make("", wide)));
    Listen(root);
    TransformMessageLog::s_Entries.clear();
    EXPECT_TRUE(DestroyObjectHighLevel(&wide->GetGameObject()));
    for (int32_t id : ids)
        ASSERT_EQ(Object::IDToPointer(id), nullptr);
    ASSERT_EQ(root->GetChildrenCount(), 1);
    EXPECT_EQ(&root->GetChild(0), after);
    EXPECT_EQ(root->GetHierarchyCount(), 2u);
    EXPECT_TRUE(CheckTransformInvariants(*root));
    EXPECT_EQ(TransformMessageLog::Count(kChildrenMessage), 1u);
}
} // namespace
