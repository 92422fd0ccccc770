/*
 * Checks the system registry and the change gathering of gTransformChangeDispatch on real
 * transforms. A test registers a system with an interest mask, switches it on for chosen
 * transforms, changes one of them through its setters and then gathers. A gather hands back what
 * was marked and clears it, so the next one sees later changes only. The tests cover the supply of
 * system bits, delivery in batches, and what stays pending when a store is resized, a subtree
 * moves or interest is switched off.
 */
#include "Runtime/Graphics/TransformChangeDispatch.h"

#include <set>

#include "Tests/Runtime/Graphics/TransformTestSupport.h"

namespace
{
class TransformChangeDispatchTests : public TransformFixture
{
protected:
    // Takes the pending marks away as it reads them, so a test calls it once to drop marks left by
    // the setup and again to see one change. An access is a store and a slot index, hence the
    // lookup in transformPointers.
    std::set<Transform*> Gather(TransformChangeSystemHandle system)
    {
        TransformAccessList changed;
        gTransformChangeDispatch->GetAndClearChangedTransforms(system, changed);
        std::set<Transform*> out;
        for (const TransformAccessReadOnly& a : changed)
            out.insert(a.hierarchy->transformPointers[a.index]);
        EXPECT_EQ(out.size(), changed.size()) << "a transform was reported twice";
        return out;
    }
};
} // namespace

TEST_F(TransformChangeDispatchTests, RegistrationIsLimitedTo32AndReusesFreedBits)
{
    // The "has changed" system already holds one bit.
    std::vector<TransformChangeSystemHandle> handles;
    // 31 systems and the one already there fill all 32 bits, so the next registration has to come
    // back invalid.
    for (int i = 0; i < 31; ++i)
        handles.push_back(
            gTransformChangeDispatch->RegisterSystem(TransformChangeDispatch::kInterestTranslation));
    for (const TransformChangeSystemHandle& h : handles)
        EXPECT_TRUE(h.IsValid());
    EXPECT_FALSE(gTransformChangeDispatch->RegisterSystem(1).IsValid());
    // Copied first, because UnregisterSystem invalidates the handle it is given. With all other
    // bits taken, this index is the only one the next registration can get.
    const int freed = handles[7].index;
    gTransformChangeDispatch->UnregisterSystem(handles[7]);
    EXPECT_FALSE(handles[7].IsValid());
    gTransformChangeDispatch->UnregisterSystem(handles[7]); // twice: nothing
    EXPECT_EQ(gTransformChangeDispatch->RegisterSystem(TransformChangeDispatch::kInterestRotation).index,
              freed);
    // Rotation interest: the new system and the "has changed" system.
    EXPECT_EQ(gTransformChangeDispatch->GetChangeMaskForInterest(TransformChangeDispatch::kInterestRotation),
              (1u << freed) | gTransformChangeDispatch->GetHasChangedSystemMask());
}

TEST_F(TransformChangeDispatchTests, BatchedGatherReportsEverythingAndAlwaysCombines)
{
    TransformChangeSystemHandle system =
        gTransformChangeDispatch->RegisterSystem(TransformChangeDispatch::kInterestTranslation);
    struct Counts
    {
        int entries = 0, batches = 0, combines = 0;
    } counts;
    auto perBatch = [](void* user, const TransformAccessReadOnly*, int count)
    {
        static_cast<Counts*>(user)->entries += count;
        static_cast<Counts*>(user)->batches++;
    };
    auto combine = [](void* user) { static_cast<Counts*>(user)->combines++; };
    // No transform is interested yet: no batch runs, but combine still does, once.
    gTransformChangeDispatch->GetAndClearChangedAsBatchedJobs_Internal(system, perBatch, &counts, combine);
    EXPECT_EQ(counts.combines, 1);
    EXPECT_EQ(counts.entries, 0);

    Transform* root = Make("root");
    std::vector<Transform*> all{root};
    for (int i = 0; i < 299; ++i)
        all.push_back(Make("c", root));
    for (Transform* t : all)
        t->SetIsDispatchInterested(system, true);
    // Moving the root marks its 299 children as well, which gives 300 entries in 3 batches. The
    // counters run on from the empty gather, so combines goes from 1 to 2.
    root->SetLocalPosition(Vector3f(1, 0, 0));
    gTransformChangeDispatch->GetAndClearChangedAsBatchedJobs_Internal(system, perBatch, &counts, combine);
    EXPECT_EQ(counts.entries, 300);
    EXPECT_EQ(counts.batches, 3);
    EXPECT_EQ(counts.combines, 2);
    EXPECT_FALSE(gTransformChangeDispatch->CheckAndClearChanged(system));
}

TEST_F(TransformChangeDispatchTests, BoundsMarkOnlyTheTransformAndMovesKeepChanges)
{
    TransformChangeSystemHandle bounds =
        gTransformChangeDispatch->RegisterSystem(TransformChangeDispatch::kInterestBounds);
    TransformChangeSystemHandle moves =
        gTransformChangeDispatch->RegisterSystem(TransformChangeDispatch::kInterestTranslation);
    Transform* parent = Make("p");
    Transform* child = Make("c", parent);
    Transform* grandchild = Make("g", child);
    for (Transform* t : {parent, child, grandchild})
    {
        t->SetIsDispatchInterested(bounds, true);
        t->SetIsDispatchInterested(moves, true);
    }
    Gather(bounds);
    Gather(moves);
    // The translation system gets child and grandchild from this move. Its marks are left
    // ungathered on purpose until after the resize and the reparenting below.
    child->SetLocalPosition(Vector3f(0, 1, 0));
    EXPECT_EQ(Gather(bounds), std::set<Transform*>{child});

    // Changes recorded before the store is resized, and before the subtree moves to another store,
    // are still reported afterwards; the store stays queued across the resize.
    grandchild->SetLocalPosition(Vector3f(0, 2, 0));
    parent->SetHierarchyCapacity(40);
    EXPECT_EQ(gTransformChangeDispatch->GetQueueSize(), 1u);
    Transform* other = Make("o");
    ASSERT_TRUE(child->SetParent(other, kLocalPositionStays));
    EXPECT_EQ(Gather(moves), (std::set<Transform*>{child, grandchild}));
    EXPECT_TRUE(CheckTransformInvariants(*other));
    EXPECT_TRUE(CheckTransformInvariants(*parent));

    // Interest switched off clears what was pending for the slot.
    child->SetLocalPosition(Vector3f(5, 5, 5));
    // The move just above marked both child and grandchild; only the mark of child is dropped with
    // its interest.
    child->SetIsDispatchInterested(moves, false);
    EXPECT_EQ(Gather(moves), std::set<Transform*>{grandchild});
    // The "has changed" flag is set by setters and cleared per slot.
    EXPECT_TRUE(grandchild->GetHasChangedDeprecated());
    grandchild->SetHasChangedDeprecated(false);
    EXPECT_FALSE(grandchild->GetHasChangedDeprecated());
    EXPECT_TRUE(child->GetHasChangedDeprecated());
}
