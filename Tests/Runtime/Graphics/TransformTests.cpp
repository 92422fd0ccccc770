#include <cmath>

#include "Runtime/Graphics/TransformEuler.h"
#include "Runtime/Graphics/TransformPath.h"
#include "Runtime/Graphics/TransformWorldValues.h"
#include "Tests/Runtime/Graphics/TransformTestSupport.h"

namespace
{
using math::Float4;

bool Finite(math::float4 v)
{
    return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]) && std::isfinite(v[3]);
}

class TransformTests : public TransformFixture
{
protected:
    std::vector<Transform*> MakeChildren(Transform* parent, int count)
    {
        std::vector<Transform*> children;
        for (int i = 0; i < count; ++i)
            children.push_back(Make(("c" + std::to_string(i)).c_str(), parent));
        return children;
    }
    static std::string Order(Transform* parent)
    {
        std::string names;
        for (Transform* child : parent->GetChildren())
            names += TransformTestOwners::Current()->names[child] + " ";
        return names;
    }
};
} // namespace

TEST_F(TransformTests, SetParentRefusesCyclesAndBusyGameObjects)
{
    Transform* root = Make("root");
    Transform* child = Make("child", root);
    EXPECT_TRUE(root->SetParent(nullptr));
    EXPECT_FALSE(root->SetParent(root));
    EXPECT_FALSE(root->SetParent(child));
    m_Owners.activationStates[child] = kOwnerBeingDestroyed;
    Transform* other = Make("other");
    EXPECT_FALSE(other->SetParent(child));
    m_Owners.activationStates[child] = 0;
    m_Owners.activationStates[root] = 2; // being activated
    EXPECT_FALSE(other->SetParent(root));
    EXPECT_EQ(other->GetParent(), nullptr);
    EXPECT_TRUE(CheckTransformInvariants(*root));
    EXPECT_TRUE(CheckTransformInvariants(*other));
}

// The insertion point must be looked up after the moving subtree left the thread: here the
// grandchild is the last slot of its grandparent's run.
TEST_F(TransformTests, GrandchildMovedUpToItsGrandparentKeepsThreadOrder)
{
    Transform* root = Make("root");
    Transform* a = Make("a", root);
    Transform* b = Make("b", root);
    Transform* c = Make("c", b);
    Make("d", c);
    (void)a;
    ASSERT_TRUE(c->SetParent(root));
    EXPECT_TRUE(CheckTransformInvariants(*root));
    EXPECT_EQ(Order(root), "a b c ");
}

TEST_F(TransformTests, SiblingOrderOperations)
{
    struct Case
    {
        const char* name;
        int child;
        int index;     // for SetSiblingIndex; ignored when moveAfter is set
        int moveAfter; // -1 none, -2 null sibling, -3 the parent, else a child
        const char* order;
    };
    const Case cases[] = {
        {"index 2", 0, 2, -1, "c1 c2 c0 c3 "},       {"first", 3, 0, -1, "c3 c0 c1 c2 "},
        {"last", 1, 0x7FFFFFFF, -1, "c0 c2 c3 c1 "}, {"same place", 2, 2, -1, "c0 c1 c2 c3 "},
        {"negative", 0, -5, -1, "c1 c2 c3 c0 "},     {"c0 after c2", 0, 0, 2, "c1 c2 c0 c3 "},
        {"c2 after c0", 2, 0, 0, "c0 c2 c1 c3 "},    {"c3 after c1", 3, 0, 1, "c0 c1 c3 c2 "},
        {"c1 after c3", 1, 0, 3, "c0 c2 c3 c1 "},    {"c0 after null", 0, 0, -2, "c0 c1 c2 c3 "},
        {"after parent", 0, 0, -3, "c0 c1 c2 c3 "},  {"c1 after c1", 1, 0, 1, "c0 c1 c2 c3 "},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        Transform* parent = Make("p");
        std::vector<Transform*> c = MakeChildren(parent, 4);
        MakeChildren(c[1], 2); // subtrees move with their transform
        if (test.moveAfter == -1)
            c[size_t(test.child)]->SetSiblingIndexInternal(test.index, true);
        else
        {
            Transform* sibling = test.moveAfter == -2   ? nullptr
                                 : test.moveAfter == -3 ? parent
                                                        : c[size_t(test.moveAfter)];
            c[size_t(test.child)]->MoveAfterSiblingInternal(sibling, true);
        }
        EXPECT_EQ(Order(parent), test.order);
        EXPECT_TRUE(CheckTransformInvariants(*parent));
    }
}

TEST_F(TransformTests, ScaleClassification)
{
    struct Case
    {
        math::float4 scale;
        int type;
    };
    const Case local[] = {
        {Float4(1, 1, 1, 0), 0},
        {Float4(0.999999f, 1.000001f, 0.999999f, 0), 0},
        {Float4(2.999999f, 3, 3.000001f, 0), 1},
        {Float4(0, 0, 0, 0), 1},
        {Float4(0.999999f, 3, 2.000001f, 0), 2},
        {Float4(0, 0, 1, 0), 2},
        {Float4(-3, 3, -3, 0), 2},
        {Float4(-0.999999f, -1.000001f, -0.999999f, 0), 6},
    };
    for (const Case& c : local)
        EXPECT_EQ(TransformInternal::CalculateTransformType(c.scale), c.type)
            << c.scale[0] << " " << c.scale[1];

    struct Chain
    {
        math::float4 parent, child;
        int types[3];
    };
    const Chain chains[] = {
        {Float4(2, 2, 2, 0), Float4(4, 4, 4, 0), {1, 1, 1}},
        {Float4(2, 6, 2, 0), Float4(4, 4, 9, 0), {2, 2, 2}},
        {Float4(-2, -2, -2, 0), Float4(-4, -4, -4, 0), {6, 2, 6}},
    };
    for (const Chain& chain : chains)
    {
        Transform* parent = Make();
        Transform* child = Make("", parent);
        Transform* grandchild = Make("", child);
        parent->SetLocalScale(chain.parent);
        child->SetLocalScale(chain.child);
        grandchild->SetLocalScale(chain.child);
        EXPECT_EQ(parent->GetTransformType(), chain.types[0]);
        EXPECT_EQ(child->GetTransformType(), chain.types[1]);
        EXPECT_EQ(grandchild->GetTransformType(), chain.types[2]);
    }
}

TEST_F(TransformTests, EulerAnglesRoundTripEveryOrder)
{
    const math::float4 q = math::EulerDegreesToQuaternion(Float4(0, 20, 0, 0), math::kOrderZXY);
    EXPECT_NEAR(q[1], 0.1736482f, 1e-6f);
    EXPECT_NEAR(q[3], 0.9848077f, 1e-6f);
    const math::float4 angles[] = {Float4(10, 20, 30, 0), Float4(-70, 45, 170, 0), Float4(80, -85, -20, 0)};
    for (int order = 0; order < math::kRotationOrderCount; ++order)
    {
        // The axis applied second is the one asin recovers; angles reproduce when it is within 90.
        const int second[math::kRotationOrderCount] = {1, 2, 2, 0, 0, 1};
        for (math::float4 e : angles)
        {
            const math::float4 q = math::EulerDegreesToQuaternion(e, order);
            const math::float4 back = math::QuaternionToEulerDegrees(q, order);
            EXPECT_NEAR(std::fabs(math::Dot4(math::EulerDegreesToQuaternion(back, order), q)), 1.0f, 1e-5f)
                << "order " << order;
            if (std::fabs(e[second[order]]) >= 90.0f)
                continue;
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(back[c], e[c], 1e-3f) << "order " << order << " axis " << c;
        }
    }
    // Gimbal lock on the second axis: the first axis's angle folds into the last.
    const math::float4 locked = math::EulerDegreesToQuaternion(Float4(-90, 30, 20, 0), math::kOrderZXY);
    const math::float4 euler = math::QuaternionToEulerDegrees(locked, math::kOrderZXY);
    EXPECT_NEAR(euler[0], -90.0f, 0.05f);
    EXPECT_EQ(euler[2], 0.0f);
    const math::float4 again = math::EulerDegreesToQuaternion(euler, math::kOrderZXY);
    EXPECT_NEAR(std::fabs(math::Dot4(again, locked)), 1.0f, 1e-5f);
}

// A record of the change list is a pointer and an int; sized at 8 bytes a slot the stack buffer
// overflowed between 125 and 250 slots (the address sanitizer build catches it).
TEST_F(TransformTests, ChangeMessagesReachEveryInterestedTransformOfALargeSubtree)
{
    Transform* root = Make("root");
    for (int count : {150, 400})
    {
        m_Owners.messages.clear();
        Transform* parent = Make("p", root);
        m_Owners.handlesChanged[parent] = true;
        parent->SupportedMessagesDidChange(parent->CalculateSupportedMessages());
        for (Transform* child : MakeChildren(parent, count - 1))
        {
            m_Owners.handlesChanged[child] = true;
            child->SupportedMessagesDidChange(8);
        }
        m_Owners.messages.clear();
        parent->SetLocalPosition(Float4(1, 2, 3, 0));
        ASSERT_EQ(m_Owners.messages.size(), size_t(count));
        EXPECT_EQ(m_Owners.messages[0].target, parent);
        EXPECT_EQ(m_Owners.messages[0].data, kChangedPosition);
        for (size_t i = 1; i < m_Owners.messages.size(); ++i)
            EXPECT_EQ(m_Owners.messages[i].data, kChangedPosition | kChangedByAncestor);
    }
    // Deferred changes are sent later, once, with their own bits.
    Transform* leaf = &root->GetChild(0).GetChild(0);
    m_Owners.messages.clear();
    leaf->SetLocalScaleWithoutNotification(Float4(2, 2, 2, 0));
    EXPECT_TRUE(m_Owners.messages.empty());
    root->SendTransformChangedToModifiedTransforms();
    ASSERT_EQ(m_Owners.messages.size(), 1u);
    EXPECT_EQ(m_Owners.messages[0].data, kChangedScale);
}

TEST_F(TransformTests, CapacityBelowTheCountIsClamped)
{
    Transform* root = Make("root");
    MakeChildren(root, 5);
    root->SetHierarchyCapacity(2);
    EXPECT_EQ(root->GetHierarchyCapacity(), 6u);
    EXPECT_TRUE(CheckTransformInvariants(*root));
    root->SetHierarchyCapacity(20);
    EXPECT_EQ(root->GetHierarchyCapacity(), 20u);
    EXPECT_TRUE(CheckTransformInvariants(*root));
}

// A flattened parent used to hand its children infinities through the inverse walks.
TEST_F(TransformTests, ZeroScaleParentGivesFiniteInverses)
{
    Transform* parent = Make("p");
    Transform* child = Make("c", parent);
    parent->SetLocalScale(Float4(0, 2, 0, 0));
    child->SetLocalPosition(Float4(1, 1, 1, 0));
    float m[16];
    child->GetWorldToLocalMatrix(m);
    for (float v : m)
        EXPECT_TRUE(std::isfinite(v));
    EXPECT_TRUE(Finite(child->InverseTransformPoint(Float4(3, 4, 5, 0))));
    child->SetPosition(Float4(3, 4, 5, 0));
    EXPECT_TRUE(Finite(child->GetLocalPosition()));
    Transform* other = Make("o");
    other->SetLocalScale(Float4(3, 3, 3, 0));
    ASSERT_TRUE(other->SetParent(parent, kWorldPositionStays));
    EXPECT_TRUE(Finite(other->GetLocalPosition()));
    EXPECT_TRUE(Finite(other->GetLocalRotation()));
    EXPECT_TRUE(Finite(other->GetLocalScale()));
}

TEST_F(TransformTests, WorldValuesStayWhenUnparenting)
{
    Transform* parent = Make("p");
    Transform* child = Make("c", parent);
    parent->SetLocalEulerAngles(Float4(45, 45, 0, 0), math::kOrderZXY);
    parent->SetLocalScale(Float4(1, 2, 1, 0));
    child->SetLocalEulerAngles(Float4(0, 0, 45, 0), math::kOrderZXY);
    child->SetLocalScale(Float4(1, -2, 1, 0));
    child->SetLocalPosition(Float4(1, 2, 3, 0));
    const math::float4 position = child->GetPosition();
    ASSERT_TRUE(child->SetParent(nullptr, kWorldPositionStays));
    const math::float4 s = child->GetLocalScale();
    EXPECT_NEAR(s[0], 1.5f, 0.1f);
    EXPECT_NEAR(s[1], -3.0f, 0.1f);
    EXPECT_NEAR(s[2], 1.0f, 0.1f);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(child->GetPosition()[c], position[c], 1e-5f);
}

// Released slots go back to the free thread; the detached transforms must not keep their indices,
// or their destruction and the slots' next owners would collide.
TEST_F(TransformTests, ReleasedSubtreeForgetsItsSlots)
{
    Transform* root = Make("root");
    Transform* doomed = Make("doomed", root);
    Transform* below = Make("below", doomed);
    Make("keep", root);
    doomed->RemoveFromParent(kRemoveParentReleaseSlots);
    EXPECT_EQ(doomed->GetTransformAccess().hierarchy, nullptr);
    EXPECT_EQ(below->GetTransformHierarchyIndex(), -1);
    EXPECT_EQ(root->GetHierarchyCount(), 2u);
    EXPECT_TRUE(CheckTransformInvariants(*root));
    Transform* reuse = Make("reuse", root);
    DestroySubtree(doomed);
    EXPECT_TRUE(CheckTransformInvariants(*root));
    EXPECT_EQ(reuse->GetTransformAccess().hierarchy, root->GetTransformAccess().hierarchy);
}

TEST_F(TransformTests, PathsAndLookups)
{
    Transform* root = Make("root");
    Transform* a = Make("a", root);
    Transform* b1 = Make("b", a);
    Transform* b2 = Make("b", a);
    Transform* deep = Make("x", b2);
    m_Owners.activeOrder = {root};
    EXPECT_EQ(std::string(CalculateTransformPath(*deep, nullptr).c_str()), "root/a/b/x");
    EXPECT_EQ(std::string(CalculateTransformPath(*deep, a).c_str()), "b/x");
    EXPECT_EQ(std::string(CalculateTransformPath(*a, a).c_str()), "");
    // The second "b" is tried when the first has no "x" below it.
    EXPECT_EQ(FindRelativeTransformWithPath(*root, "a/b/x", false), deep);
    EXPECT_EQ(FindRelativeTransformWithPath(*root, "a/b", false), b1);
    EXPECT_EQ(FindRelativeTransformWithPath(*deep, "..", false), b2);
    EXPECT_EQ(FindRelativeTransformWithPath(*deep, "../../b", false), b1);
    EXPECT_EQ(FindRelativeTransformWithPath(*root, "", false), root);
    EXPECT_EQ(FindRelativeTransformWithPath(*root, "a/c", false), nullptr);
    EXPECT_EQ(FindRelativeTransformWithPath(*root, "/root/a", false), a);
    EXPECT_EQ(FindActiveTransformWithPath("/a"), nullptr);
    m_Owners.inactive[b1] = true;
    EXPECT_EQ(FindRelativeTransformWithPath(*a, "b", true), b2);
    EXPECT_EQ(FindTransformWithName(*root, "x"), deep);

    // A chain deeper than the nesting limit yields null rather than exhausting the stack.
    Transform* last = root;
    std::string path;
    for (int i = 0; i < 2100; ++i)
    {
        last = Make("n", last);
        path += i == 0 ? "n" : "/n";
    }
    EXPECT_EQ(FindRelativeTransformWithPath(*root, path.c_str(), false), nullptr);
    EXPECT_EQ(FindRelativeTransformWithPath(*root, "n/n/n", false),
              &root->GetChild(1).GetChild(0).GetChild(0));
}

TEST_F(TransformTests, CheckConsistencyRepairsLoadedData)
{
    Transform parent, child, stranger;
    child.m_Father = &parent;
    parent.m_Children = {nullptr, &stranger, &child, &child};
    parent.m_LocalPosition = Float4(NAN, 1, INFINITY, 0);
    parent.m_LocalRotation = Float4(0, 0, 0, 0);
    parent.m_LocalScale = Float4(2, -INFINITY, 2, 0);
    parent.CheckConsistency();
    ASSERT_EQ(parent.m_Children.size(), 1u);
    EXPECT_EQ(parent.m_Children[0], &child);
    EXPECT_TRUE(math::Equal(parent.m_LocalPosition, Float4(0, 1, 0, 0)));
    EXPECT_TRUE(math::Equal(parent.m_LocalRotation, math::QuatIdentity()));
    EXPECT_TRUE(math::Equal(parent.m_LocalScale, Float4(2, 0, 2, 0)));

    // A child that names a parent which does not list it is appended there, then the tree wakes.
    Transform orphan;
    orphan.m_Father = &parent;
    orphan.m_LocalPosition = Float4(0, 5, 0, 0);
    orphan.CheckConsistency();
    EXPECT_EQ(parent.Find(&orphan), 1);
    orphan.AwakeFromLoad(1);
    EXPECT_TRUE(CheckTransformInvariants(parent));
    // The parent's repaired scale is (2, 0, 2): the child's height collapses onto the parent's.
    EXPECT_NEAR(orphan.GetPosition()[1], 1.0f, 1e-6f);
}
