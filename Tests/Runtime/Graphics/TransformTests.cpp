/*
 * Exercises transforms on real game objects: parenting, sibling order, scale types, Euler angles,
 * change messages, slot storage, path lookup, and repair of loaded data. Most tests build a tree
 * with Make, change it, then compare names, values or recorded messages and run
 * CheckTransformInvariants, which holds the child lists against the store's slot threads. The
 * message log and the component hooks are static and shared between tests, so SetUp resets them
 * and a test clears the log again just before the step it measures. The tests of loaded data
 * instead produce bare transforms and wire their links through TransformTestAccess, without waking
 * them first.
 */
#include <cmath>

#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Graphics/TransformMathConversion.h"
#include "Runtime/Graphics/TransformPath.h"
#include "Runtime/Graphics/TransformWorldValues.h"
#include "Runtime/Math/EulerConversion.h"
#include "Tests/Runtime/Graphics/TransformTestAccess.h"
#include "Tests/Runtime/Graphics/TransformTestSupport.h"

namespace
{
// One NaN or infinite component is enough to fail; the tests use it where an exact value would say
// little.
bool Finite(const Vector3f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
bool Finite(const Quaternionf& q)
{
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

// Adds tree-building and order-reading helpers to the shared fixture. Teardown looks its objects
// up by instance ID, newest first, so a test may destroy what it made without telling the fixture.
class TransformTests : public TransformFixture
{
protected:
    // Children are parented one at a time, so child i is named "c<i>" and sits at index i after
    // the siblings made before it. With a parent that had no children, index and name agree, which
    // the order strings below rely on.
    std::vector<Transform*> MakeChildren(Transform* parent, int count)
    {
        std::vector<Transform*> children;
        for (int i = 0; i < count; ++i)
            children.push_back(Make(("c" + std::to_string(i)).c_str(), parent));
        return children;
    }
    // Puts a space after every name, the last included, so expected strings end in a space: three
    // children give "a b c ". Grandchildren are not listed.
    static std::string Order(Transform* parent)
    {
        std::string names;
        for (Transform* child : parent->GetChildren())
            names += std::string(child->GetName()) + " ";
        return names;
    }
};
} // namespace

TEST_F(TransformTests, SetParentRefusesCyclesAndBusyGameObjects)
{
    Transform* root = Make("root");
    Transform* child = Make("child", root);
    Transform* other = Make("other");
    EXPECT_EQ(root->GetParent(), nullptr);
    // Giving a root the parent it already has, none, counts as success.
    EXPECT_TRUE(root->SetParent(nullptr));
    // Either of these two calls would close a cycle, and walks towards the root would then never
    // end.
    EXPECT_FALSE(root->SetParent(root));
    EXPECT_FALSE(root->SetParent(child));

    // From inside the deactivation of root's components: refused with the error.
    AddComponent(root->GetGameObject(), kClassRecordingComponent);
    // Starts false, so the test also fails if the hook never sees the event.
    bool refusedWhileDeactivating = false;
    RecordingComponent::s_Hook = [&](RecordingComponent&, const std::string& event)
    {
        // rfind with position 0 is a prefix test: it accepts any event text that begins with
        // "Deactivate", whatever follows.
        if (event.rfind("Deactivate", 0) == 0)
            refusedWhileDeactivating = !other->SetParent(root);
    };
    // The capture has to exist before the deactivation, because the refusal is logged from inside
    // it.
    LogCapture log;
    root->GetGameObject().Deactivate();
    EXPECT_TRUE(refusedWhileDeactivating);
    EXPECT_TRUE(
        log.Contains("Cannot change GameObject hierarchy while activating or deactivating the parent."));
    root->GetGameObject().Activate();

    // From inside the destruction of child's hierarchy: refused silently.
    AddComponent(child->GetGameObject(), kClassRecordingComponent);
    bool refusedWhileDestroying = false;
    RecordingComponent::s_Hook = [&](RecordingComponent&, const std::string& event)
    {
        // Tries both directions: a dying transform may neither gain a child nor be moved
        // elsewhere. The second attempt runs only if the first was refused.
        if (event == "WillDestroy")
            refusedWhileDestroying = !other->SetParent(child) && !child->SetParent(other);
    };
    DestroySubtree(child);
    // The hook refers to locals of this test, so it is dropped while they are still alive and
    // before later destruction can call it.
    RecordingComponent::s_Hook = nullptr;
    EXPECT_TRUE(refusedWhileDestroying);
    EXPECT_EQ(other->GetParent(), nullptr);
    // The child is gone and `other` never got in, so both trees must now consist of their root
    // alone.
    EXPECT_EQ(root->GetChildrenCount(), 0);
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
    // Thread order is root, a, b, c, d both before and after the move; what changes is c's parent
    // index and b's deep count, which drops from 3 (b, c, d) to 1. An insertion point read too
    // early would be d, a slot that is itself moving.
    ASSERT_TRUE(c->SetParent(root));
    EXPECT_TRUE(CheckTransformInvariants(*root));
    EXPECT_EQ(Order(root), "a b c ");
}

// Each case runs on a new parent with children c0 to c3, so no case depends on the order left by
// the one before.
TEST_F(TransformTests, SiblingOrderOperations)
{
    // One move and the order it must give. `child` and a non-negative `moveAfter` are indices into
    // the original c0 to c3, not names in the result.
    struct Case
    {
        const char* name;
        int child;
        int index;     // for SetSiblingIndex; ignored when moveAfter is set
        int moveAfter; // -1 none, -2 null sibling, -3 the parent, else a child
        const char* order;
    };
    // An index counts positions after the child has been taken out: c0 to index 2 leaves c1 c2 c3
    // and lands behind c2, giving c1 c2 c0 c3. An index past the end and a negative one both mean
    // last. A null sibling, the parent, or the child itself as sibling leaves the order alone.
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
        // These grandchildren are also called c0 and c1, which is harmless because Order reads
        // direct children only. They give c1 a run of three slots, so a move that shifted just one
        // slot would break the thread.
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
        // Order sees only the child list; this also proves that the slot thread was relinked to
        // match it.
        EXPECT_TRUE(CheckTransformInvariants(*parent));
    }
}

// Checks the type computed from one scale alone, then the type a transform reports once its
// ancestors' scales are taken into account.
TEST_F(TransformTests, ScaleClassification)
{
    struct Case
    {
        Vector3f scale;
        int type;
    };
    // Components that differ by about a millionth count as equal, so 2.999999, 3, 3.000001 is
    // uniform (1) and values that close to one are unit scale (0). All zeros are uniform as well.
    // Two negative axes give 2 like any uneven scale, while three give 6, even when their sizes
    // match.
    const Case local[] = {
        {Vector3f(1, 1, 1), 0},
        {Vector3f(0.999999f, 1.000001f, 0.999999f), 0},
        {Vector3f(2.999999f, 3, 3.000001f), 1},
        {Vector3f(0, 0, 0), 1},
        {Vector3f(0.999999f, 3, 2.000001f), 2},
        {Vector3f(0, 0, 1), 2},
        {Vector3f(-3, 3, -3), 2},
        {Vector3f(-0.999999f, -1.000001f, -0.999999f), 6},
    };
    for (const Case& c : local)
        EXPECT_EQ(TransformInternal::CalculateTransformType(math::ToFloat4(c.scale)), c.type)
            << c.scale.x << " " << c.scale.y;

    struct Chain
    {
        Vector3f parent, child;
        int types[3];
    };
    // The expected types are for parent, child and grandchild, the last two sharing one local
    // scale. In the third chain every local scale alone classifies as 6, yet the child reports 2
    // and the grandchild 6 again: a second mirroring cancels the first, and a third brings it
    // back.
    const Chain chains[] = {
        {Vector3f(2, 2, 2), Vector3f(4, 4, 4), {1, 1, 1}},
        {Vector3f(2, 6, 2), Vector3f(4, 4, 9), {2, 2, 2}},
        {Vector3f(-2, -2, -2), Vector3f(-4, -4, -4), {6, 2, 6}},
    };
    for (const Chain& chain : chains)
    {
        Transform* parent = Make();
        Transform* child = Make("", parent);
        Transform* grandchild = Make("", child);
        parent->SetLocalScale(chain.parent);
        child->SetLocalScale(chain.child);
        grandchild->SetLocalScale(chain.child);
        // A slot stores the type of its local scale only, as CheckTransformInvariants verifies, so
        // GetTransformType has to combine it with those of the ancestors.
        EXPECT_EQ(parent->GetTransformType(), chain.types[0]);
        EXPECT_EQ(child->GetTransformType(), chain.types[1]);
        EXPECT_EQ(grandchild->GetTransformType(), chain.types[2]);
    }
}

// The transform's Euler angles are the math library's conversions in degrees, for every order.
TEST_F(TransformTests, EulerAnglesFollowTheMathConventions)
{
    Transform* t = Make("t");
    // Pi / 180: multiplying turns degrees into the radians the math library takes, dividing turns
    // them back.
    const float kDegToRad = 0.017453292519943295f;
    const Vector3f angles[] = {Vector3f(10, 20, 30), Vector3f(-70, 45, 170), Vector3f(80, -85, -20),
                               Vector3f(0, 20, 0)};
    for (int order = 0; order < math::kRotationOrderCount; ++order)
    {
        const math::RotationOrder o = math::RotationOrder(order);
        for (const Vector3f& e : angles)
        {
            t->SetLocalEulerAngles(e, o);
            // Normalized because the comparison below is per component with a tolerance of 1e-6,
            // where a small length error would already show.
            const Quaternionf expected = Normalize(EulerToQuaternion(e * kDegToRad, o));
            EXPECT_TRUE(CompareApproximately(t->GetLocalRotation(), expected, 1e-6f)) << "order " << order;
            const Vector3f back = t->GetLocalEulerAngles(o);
            // Starts from the rotation the transform holds, not from `e`: several angle triples
            // describe one rotation, so the angles read back need not be the ones that were set.
            const Vector3f reference = QuaternionToEuler(t->GetLocalRotation(), o);
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(back[c], reference[c] / kDegToRad, 1e-3f) << "order " << order << " axis " << c;
            // Applying the angles read back reproduces the rotation.
            t->SetLocalEulerAngles(back, o);
            // The absolute value is needed because q and -q are the same rotation; a dot product
            // near 1 or -1 means the two agree.
            EXPECT_NEAR(std::fabs(Dot(t->GetLocalRotation(), expected)), 1.0f, 1e-5f) << "order " << order;
        }
    }
    // The default order is the script-level one: (0, 20, 0) is a turn about y.
    t->SetLocalEulerAngles(Vector3f(0, 20, 0));
    // A quaternion holds the half angle: for 20 degrees about y, y is sin(10°) = 0.1736482 and w
    // is cos(10°) = 0.9848077.
    EXPECT_NEAR(t->GetLocalRotation().y, 0.1736482f, 1e-6f);
    EXPECT_NEAR(t->GetLocalRotation().w, 0.9848077f, 1e-6f);
}

// A record of the change list is a pointer and an int; sized at 8 bytes a slot the stack buffer
// overflowed between 125 and 250 slots (the address sanitizer build catches it).
TEST_F(TransformTests, ChangeMessagesReachEveryListeningTransformOfALargeSubtree)
{
    Transform* root = Make("root");
    // The counts include the parent itself, which is why only count - 1 children are made. 150
    // lies inside the range named above and 400 beyond it.
    for (int count : {150, 400})
    {
        Transform* parent = Make("p", root);
        Listen(parent);
        for (Transform* child : MakeChildren(parent, count - 1))
            Listen(child);
        // Building the subtree may already have recorded messages; only those of the move below
        // are to be counted.
        TransformMessageLog::s_Entries.clear();
        parent->SetLocalPosition(Vector3f(1, 2, 3));
        const auto& log = TransformMessageLog::s_Entries;
        // An assert rather than an expect, since log[0] is read next and would not exist in an
        // empty log.
        ASSERT_EQ(log.size(), size_t(count));
        // The transform that was moved hears first and without the ancestor bit; each one below it
        // gets the same change with that bit added.
        EXPECT_EQ(log[0].target, parent);
        EXPECT_EQ(log[0].data, kChangedPosition);
        for (size_t i = 1; i < log.size(); ++i)
            EXPECT_EQ(log[i].data, kChangedPosition | kChangedByAncestor);
    }
    // Deferred changes are sent later, once, with their own bits.
    Transform* leaf = &root->GetChild(0).GetChild(0);
    TransformMessageLog::s_Entries.clear();
    // Only marks the change as pending in the store. The leaf is a child of the first, 150-strong
    // parent and has no children, so exactly one message is due.
    leaf->SetLocalScaleWithoutNotification(Vector3f(2, 2, 2));
    EXPECT_TRUE(TransformMessageLog::s_Entries.empty());
    // Called on the root although the change waits two levels down: sending covers the whole tree.
    // The transform changed itself, so its bits carry no ancestor flag.
    root->SendTransformChangedToModifiedTransforms();
    ASSERT_EQ(TransformMessageLog::s_Entries.size(), 1u);
    EXPECT_EQ(TransformMessageLog::s_Entries[0].data, kChangedScale);
}

// Copying slots used to clear their deferred flags, so a store resized for an unrelated reason (here:
// a newcomer growing the parent's store, or an explicit capacity change) swallowed them.
TEST_F(TransformTests, DeferredChangesSurviveStoreResizesAndMoves)
{
    // Way 0 grows the store through new members, way 1 through an explicit capacity; the pending
    // change must outlive both.
    for (int way = 0; way < 2; ++way)
    {
        SCOPED_TRACE(way);
        Transform* root = Make("root");
        Transform* waiting = Make("waiting", root);
        Listen(waiting);
        waiting->SetLocalPositionWithoutNotification(Vector3f(1, 0, 0));
        // Kept only to be compared as an address. The store it names may be gone after the resize,
        // so it must not be dereferenced.
        const TransformHierarchy* before = root->GetTransformAccess().hierarchy;
        if (way == 0)
        {
            // Newcomers until one grows root's store.
            while (waiting->GetTransformAccess().hierarchy == before)
                Make("newcomer")->SetParent(root);
        }
        else
            root->SetHierarchyCapacity(64);
        // Shows that the store really was replaced; without this the rest could pass with no copy
        // having taken place.
        ASSERT_NE(waiting->GetTransformAccess().hierarchy, before);
        // Joining newcomers may have caused messages of their own, so the log is emptied before
        // the pending change is sent.
        TransformMessageLog::s_Entries.clear();
        waiting->GetRoot().SendTransformChangedToModifiedTransforms();
        ASSERT_EQ(TransformMessageLog::s_Entries.size(), 1u);
        EXPECT_EQ(TransformMessageLog::s_Entries[0].target, waiting);
        EXPECT_EQ(TransformMessageLog::s_Entries[0].data, kChangedPosition);
    }
}

// Messages go only to game objects with a component that handles them; a listener added or removed
// later is seen at once.
TEST_F(TransformTests, ChangeMessagesFollowTheGameObjectsComponents)
{
    Transform* parent = Make("p");
    Transform* child = Make("c", parent);
    parent->SetLocalPosition(Vector3f(1, 0, 0));
    // Nobody listens yet, so the move is not recorded, and the listener added next must not
    // receive it afterwards.
    EXPECT_TRUE(TransformMessageLog::s_Entries.empty());
    Listen(child);
    // The game object keeps a mask of the messages its components handle; adding the listener has
    // to set this bit at once.
    EXPECT_EQ(child->GetGameObject().GetSupportedMessages() & kSupportsTransformChanged,
              kSupportsTransformChanged);
    TransformMessageLog::s_Entries.clear();
    parent->SetLocalPosition(Vector3f(2, 0, 0));
    // The parent moved too, but it has no listener, so the child's entry is the only one.
    ASSERT_EQ(TransformMessageLog::Count(kChangedMessage), 1u);
    EXPECT_EQ(TransformMessageLog::s_Entries[0].target, child);
    EXPECT_EQ(TransformMessageLog::s_Entries[0].data, kChangedPosition | kChangedByAncestor);

    // Reparenting: the listener hears before and after, and the new parent hears its children changed.
    Transform* other = Make("o");
    Listen(other);
    TransformMessageLog::s_Entries.clear();
    ASSERT_TRUE(child->SetParent(other));
    EXPECT_EQ(TransformMessageLog::Count(kBeforeParentMessage), 1u);
    EXPECT_EQ(TransformMessageLog::Count(kParentMessage), 1u);
    // Comes from `other`, the new parent. The old parent has no listener, so whatever it was sent
    // leaves no entry.
    EXPECT_EQ(TransformMessageLog::Count(kChildrenMessage), 1u);
    ASSERT_EQ(TransformMessageLog::Count(kChangedMessage), 1u);

    GameObject& go = child->GetGameObject();
    // The listener was added last and therefore has the last index; the transform stays in place.
    go.RemoveComponentAtIndex(go.GetComponentCount() - 1);
    TransformMessageLog::s_Entries.clear();
    other->SetLocalPosition(Vector3f(3, 0, 0));
    // The child is still below `other` and moved with it, so a stale message mask or component
    // list would show up as a second entry.
    EXPECT_EQ(TransformMessageLog::Count(kChangedMessage), 1u); // only `other` itself
}

// Activity follows the transform parent: a child under an inactive parent is inactive, and moving it
// out makes it active again.
TEST_F(TransformTests, GameObjectActivityFollowsTheTransformParent)
{
    // Ties the persistent ID to this very type object and requires a factory for it, both of which
    // creating a transform by its type depends on.
    EXPECT_EQ(Zelta::Type::FindTypeByPersistentTypeID(kClassTransform), &ZeltaTypes::Transform);
    EXPECT_NE(ZeltaTypes::Transform.factory, nullptr);
    Transform* parent = Make("p");
    Transform* child = Make("c", parent);
    parent->GetGameObject().Deactivate();
    EXPECT_FALSE(child->GetGameObject().IsActive());
    // Deactivating the parent leaves the child's own flag set; only the combined state turns
    // false. That is why the child becomes active again as soon as it is detached.
    EXPECT_TRUE(child->GetGameObject().IsSelfActive());
    ASSERT_TRUE(child->SetParent(nullptr));
    EXPECT_TRUE(child->GetGameObject().IsActive());
    ASSERT_TRUE(child->SetParent(parent));
    EXPECT_FALSE(child->GetGameObject().IsActive());
    parent->GetGameObject().Activate();
    EXPECT_TRUE(child->GetGameObject().IsActive());

    // Destroying the parent's game object takes the child with it and leaves no slot behind.
    Transform* root = Make("root");
    ASSERT_TRUE(parent->SetParent(root));
    // Taken beforehand, because the pointer is dead after the destruction, while an ID can still
    // be looked up and must then give null.
    const int32_t childID = child->GetInstanceID();
    DestroySubtree(parent);
    EXPECT_EQ(Object::IDToPointer(childID), nullptr);
    EXPECT_EQ(root->GetHierarchyCount(), 1u);
    EXPECT_TRUE(CheckTransformInvariants(*root));
}

TEST_F(TransformTests, CapacityBelowTheCountIsClamped)
{
    Transform* root = Make("root");
    MakeChildren(root, 5);
    root->SetHierarchyCapacity(2);
    // Root and five children need six slots, so a request for 2 is raised to 6.
    EXPECT_EQ(root->GetHierarchyCapacity(), 6u);
    EXPECT_TRUE(CheckTransformInvariants(*root));
    root->SetHierarchyCapacity(20);
    // Above the count the request is taken exactly. The check that follows then has to find 14
    // free slots linked in the free thread besides the 6 in use.
    EXPECT_EQ(root->GetHierarchyCapacity(), 20u);
    EXPECT_TRUE(CheckTransformInvariants(*root));
}

// A flattened parent used to hand its children infinities through the inverse walks.
TEST_F(TransformTests, ZeroScaleParentGivesFiniteInverses)
{
    Transform* parent = Make("p");
    Transform* child = Make("c", parent);
    // Flat in x and z only, so a usable axis is tested next to two whose plain reciprocal would be
    // infinite.
    parent->SetLocalScale(Vector3f(0, 2, 0));
    child->SetLocalPosition(Vector3f(1, 1, 1));
    const Matrix4x4f m = child->GetWorldToLocalMatrix();
    for (int i = 0; i < 16; ++i)
        EXPECT_TRUE(std::isfinite(m[i]));
    EXPECT_TRUE(Finite(child->InverseTransformPoint(Vector3f(3, 4, 5))));
    child->SetPosition(Vector3f(3, 4, 5));
    // No local position can reach x = 3 or z = 5 through a zero scale, so the test asks for finite
    // values, not for the target.
    EXPECT_TRUE(Finite(child->GetLocalPosition()));
    Transform* other = Make("o");
    other->SetLocalScale(Vector3f(3, 3, 3));
    // Keeping the world values means deriving local ones through the parent's inverse, so
    // position, rotation and scale all pass through the zero axes.
    ASSERT_TRUE(other->SetParent(parent, kWorldPositionStays));
    EXPECT_TRUE(Finite(other->GetLocalPosition()));
    EXPECT_TRUE(Finite(other->GetLocalRotation()));
    EXPECT_TRUE(Finite(other->GetLocalScale()));
}

TEST_F(TransformTests, WorldValuesStayWhenUnparenting)
{
    Transform* parent = Make("p");
    Transform* child = Make("c", parent);
    parent->SetLocalEulerAngles(Vector3f(45, 45, 0), math::kOrderZXY);
    parent->SetLocalScale(Vector3f(1, 2, 1));
    child->SetLocalEulerAngles(Vector3f(0, 0, 45), math::kOrderZXY);
    child->SetLocalScale(Vector3f(1, -2, 1));
    child->SetLocalPosition(Vector3f(1, 2, 3));
    // Read before the detaching, which rewrites the child's local values.
    const Vector3f position = child->GetPosition();
    ASSERT_TRUE(child->SetParent(nullptr, kWorldPositionStays));
    const Vector3f s = child->GetLocalScale();
    // Seen along the child's axes, turned 45 degrees about z, the parent's scales 1 and 2 mix to
    // 0.5 * 1 + 0.5 * 2 = 1.5 on both x and y. Times the child's own 1 and -2 that makes 1.5 and
    // -3. The shear that remains cannot be held by a rotation and a scale, hence the wide
    // tolerance; the position has no such loss.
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
    // The whole released subtree must let go, not just its top: `doomed` has no store any more and
    // `below` no index.
    EXPECT_EQ(doomed->GetTransformAccess().hierarchy, nullptr);
    EXPECT_EQ(below->GetTransformHierarchyIndex(), -1);
    // Root and "keep" are what remains in use.
    EXPECT_EQ(root->GetHierarchyCount(), 2u);
    EXPECT_TRUE(CheckTransformInvariants(*root));
    // Takes a slot in root's store after two were released there. If `doomed` still held its old
    // index, destroying it next could release a slot that now belongs to this transform.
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
    // With a null base the path starts at the root's own name; with a base, the base's name is
    // left out, so a transform relative to itself has an empty path.
    EXPECT_EQ(std::string(CalculateTransformPath(*deep, nullptr).c_str()), "root/a/b/x");
    EXPECT_EQ(std::string(CalculateTransformPath(*deep, a).c_str()), "b/x");
    EXPECT_EQ(std::string(CalculateTransformPath(*a, a).c_str()), "");
    // The second "b" is tried when the first has no "x" below it.
    EXPECT_EQ(FindRelativeTransformWithPath(*root, "a/b/x", false), deep);
    // Among siblings of one name the first wins when nothing further down decides between them.
    EXPECT_EQ(FindRelativeTransformWithPath(*root, "a/b", false), b1);
    EXPECT_EQ(FindRelativeTransformWithPath(*deep, "..", false), b2);
    EXPECT_EQ(FindRelativeTransformWithPath(*deep, "../../b", false), b1);
    // An empty path names the starting transform itself.
    EXPECT_EQ(FindRelativeTransformWithPath(*root, "", false), root);
    EXPECT_EQ(FindRelativeTransformWithPath(*root, "a/c", false), nullptr);
    // A leading slash starts the search at the roots, so the first segment must be a root's name.
    // "/a" therefore finds nothing, as a is a child.
    EXPECT_EQ(FindRelativeTransformWithPath(*root, "/root/a", false), a);
    EXPECT_EQ(FindActiveTransformWithPath("/a"), nullptr);
    b1->GetGameObject().Deactivate();
    // With the last argument true, inactive objects are passed over, so the second "b" is found.
    EXPECT_EQ(FindRelativeTransformWithPath(*a, "b", true), b2);
    EXPECT_EQ(FindTransformWithName(*root, "x"), deep);

    // A chain deeper than the nesting limit yields null rather than exhausting the stack.
    Transform* last = root;
    std::string path;
    for (int i = 0; i < 2100; ++i)
    {
        last = Make("n", last);
        // The first segment goes without a slash, because a leading one would make the path
        // absolute.
        path += i == 0 ? "n" : "/n";
    }
    EXPECT_EQ(FindRelativeTransformWithPath(*root, path.c_str(), false), nullptr);
    // The limit applies to long paths, not to the deep tree: three steps still work. The chain
    // starts at root's child 1, behind "a".
    EXPECT_EQ(FindRelativeTransformWithPath(*root, "n/n/n", false),
              &root->GetChild(1).GetChild(0).GetChild(0));
}

TEST_F(TransformTests, CheckConsistencyRepairsLoadedData)
{
    // Bare transforms, as the loader produces them before waking.
    auto produce = [this]
    {
        // Recorded for teardown by hand, since these transforms do not come from Make.
        Object* object = Object::Produce(&ZeltaTypes::Transform, 0, kMemBaseObject, kObjectCreateDefault);
        m_Created.push_back(object->GetInstanceID());
        return static_cast<Transform*>(object);
    };
    Transform& parent = *produce();
    Transform& child = *produce();
    Transform& stranger = *produce();
    // Sets only the child's side of the link; the parent's list is filled separately below, so the
    // two sides can disagree.
    TransformTestAccess::SetFather(child, &parent);
    // The last link names an object of another class, as damaged data can.
    Object* notATransform = Object::Produce(&ZeltaTypes::GameObject, 0, kMemBaseObject, kObjectCreateDefault);
    m_Created.push_back(notATransform->GetInstanceID());
    for (Transform* t :
         {(Transform*)nullptr, &stranger, &child, &child, reinterpret_cast<Transform*>(notATransform)})
        TransformTestAccess::Children(parent).push_back(t);
    // Position and scale are repaired per component: NaN and infinities become 0 while the finite
    // values stay, giving (0, 1, 0) and (2, 0, 2). A rotation of length zero has no direction to
    // keep and becomes the identity.
    parent.m_LocalPosition = Vector3f(NAN, 1, INFINITY);
    parent.m_LocalRotation = Quaternionf(0, 0, 0, 0);
    parent.m_LocalScale = Vector3f(2, -INFINITY, 2);
    LogCapture log;
    parent.CheckConsistency();
    EXPECT_TRUE(log.Contains("CheckConsistency: Transform child can't be loaded"));
    EXPECT_TRUE(log.Contains("CheckConsistency: Transform child has another parent"));
    EXPECT_TRUE(log.Contains("CheckConsistency: Transform child is linked multiple times to parent"));
    // Of the five entries one survives: the null, the stranger whose father is not this parent,
    // the repeated child and the object of another class are dropped.
    ASSERT_EQ(parent.GetChildren().size(), 1u);
    EXPECT_EQ(parent.GetChildren()[0], &child);
    EXPECT_EQ(parent.m_LocalPosition, Vector3f(0, 1, 0));
    EXPECT_EQ(parent.m_LocalRotation, Quaternionf::identity);
    EXPECT_EQ(parent.m_LocalScale, Vector3f(2, 0, 2));

    // A child that names a parent which does not list it is appended there, then the tree wakes.
    Transform& orphan = *produce();
    TransformTestAccess::SetFather(orphan, &parent);
    // With the parent at height 1 and its y scale repaired to 0, a local height of 5 ends at 1 + 0
    // * 5 = 1 in the world.
    orphan.m_LocalPosition = Vector3f(0, 5, 0);
    orphan.CheckConsistency();
    EXPECT_EQ(parent.Find(&orphan), 1);
    // Only the orphan is woken, yet the check below finds parent, first child and orphan in one
    // store with the parent in slot 0: waking one member sets up the whole tree.
    orphan.AwakeFromLoad(kAwakeLoadedFromFile);
    EXPECT_TRUE(CheckTransformInvariants(parent));
    // The parent's repaired scale is (2, 0, 2): the child's height collapses onto the parent's.
    EXPECT_NEAR(orphan.GetPosition().y, 1.0f, 1e-6f);
}

TEST_F(TransformTests, ExtraTransformsHandTheirChildrenToTheKeptOne)
{
    // Loaded data, nothing woken: a game object listing two transforms, the second with a child.
    Object* goObject = Object::Produce(&ZeltaTypes::GameObject, 0, kMemBaseObject, kObjectCreateDefault);
    GameObject& loaded = *static_cast<GameObject*>(goObject);
    m_Created.push_back(loaded.GetInstanceID());
    auto produce = []
    {
        return static_cast<Transform*>(
            Object::Produce(&ZeltaTypes::Transform, 0, kMemBaseObject, kObjectCreateDefault));
    };
    Transform* kept = produce();
    Transform* extra = produce();
    Transform* child = produce();
    // The child belongs to no game object that could take it along, so it is recorded on its own.
    m_Created.push_back(child->GetInstanceID());
    for (Transform* t : {kept, extra})
    {
        // A loaded component is known on both sides, by its pointer to the game object and by the
        // container entry; both are set here without the work that adding a component would do.
        t->SetGameObjectInternal(&loaded);
        loaded.GetComponentContainerInternal().push_back({t->GetRuntimeTypeIndex(), t});
    }
    TransformTestAccess::Link(*extra, *child);
    LogCapture log;
    loaded.CheckConsistency();
    EXPECT_TRUE(log.Contains("GameObject has multiple Transform components! Merged into single one."));
    ASSERT_EQ(loaded.GetComponentCount(), 1);
    // The transform listed first is the one that stays, and it takes over the child of the other.
    EXPECT_EQ(loaded.QueryComponentTransform(), kept);
    EXPECT_EQ(child->GetParent(), kept);
    EXPECT_EQ(kept->GetChildren().size(), 1u);

    // A live tree: the extra transform woke with a child of its own, which keeps its local values.
    Transform* liveKept = Make("live");
    GameObject& live = liveKept->GetGameObject();
    auto* liveExtra = static_cast<Transform*>(
        Object::Produce(&ZeltaTypes::Transform, 0, kMemBaseObject, kObjectCreateDefault));
    // Puts a second transform next to the one that CreateGameObject made, so the merge now has to
    // deal with slots in live stores as well as links.
    live.AddComponentInternal(liveExtra);
    Transform* liveChild = Make("liveChild", liveExtra);
    liveChild->SetLocalPosition(Vector3f(1, 2, 3));
    live.CheckConsistency();
    EXPECT_EQ(live.GetComponentCount(), 1);
    EXPECT_EQ(liveChild->GetParent(), liveKept);
    EXPECT_EQ(liveChild->GetLocalPosition(), Vector3f(1, 2, 3));
    // Confirms that the child has moved into the kept transform's store, not merely into its child
    // list.
    EXPECT_TRUE(CheckTransformInvariants(*liveKept));
    EXPECT_TRUE(liveChild->GetGameObject().IsActive());
}

TEST_F(TransformTests, DestroyingUnwokenTransformsLeavesNoDanglingLinks)
{
    // Not recorded for teardown: the test destroys all three itself, and the order in which it
    // does so is what is tested.
    auto produce = []
    {
        return static_cast<Transform*>(
            Object::Produce(&ZeltaTypes::Transform, 0, kMemBaseObject, kObjectCreateDefault));
    };
    Transform* parent = produce();
    Transform* first = produce();
    Transform* second = produce();
    for (Transform* child : {first, second})
    {
        TransformTestAccess::Link(*parent, *child);
    }
    // The links were set directly and no store exists, so destruction has to unlink through the
    // child list and father pointer alone.
    DestroySingleObject(first);
    ASSERT_EQ(parent->GetChildrenCount(), 1);
    EXPECT_EQ(&parent->GetChild(0), second);
    // The parent goes alone: the surviving child no longer names it.
    DestroySingleObject(parent);
    // A father pointer left behind would lead the last destruction into the parent's freed memory.
    EXPECT_EQ(second->GetParent(), nullptr);
    DestroySingleObject(second);
}
