// The batched position setter against one SetLocalPosition call a transform: same values, same
// messages and marks, whatever mixture of quiet and listening transforms it is given.
#include "Runtime/Graphics/TransformBatchedSetters.h"

#include "Tests/Runtime/Graphics/TransformTestSupport.h"

namespace
{
class TransformBatchedSetters : public TransformFixture
{
protected:
    // Quiet roots, a listening root, a parent with a child, a root with a deferred change.
    std::vector<Transform*> MakeMixture()
    {
        std::vector<Transform*> set;
        for (int i = 0; i < 3; ++i)
            set.push_back(Make("quiet"));
        set.push_back(Make("listening"));
        Listen(set.back());
        set.push_back(Make("parent"));
        Transform* child = Make("child", set.back());
        Listen(child);
        set.push_back(child);
        set.push_back(Make("deferred"));
        set.back()->SetLocalScaleWithoutNotification(Vector3f(2, 2, 2));
        return set;
    }
};

TEST_F(TransformBatchedSetters, MatchesOneCallATransform)
{
    TransformChangeSystemHandle system =
        gTransformChangeDispatch->RegisterSystem(TransformChangeDispatch::kInterestTranslation);
    std::vector<std::vector<TransformMessageLog::Entry>> logs;
    std::vector<std::vector<Vector3f>> values;
    std::vector<size_t> gathered;
    for (bool batched : {false, true})
    {
        SCOPED_TRACE(batched ? "batched" : "one by one");
        std::vector<Transform*> set = MakeMixture();
        for (Transform* t : set)
            t->SetIsDispatchInterested(system, true);
        gTransformChangeDispatch->CheckAndClearChanged(system);
        TransformMessageLog::s_Entries.clear();
        std::vector<Vector3f> positions;
        std::vector<TransformAccess> handles;
        for (size_t i = 0; i < set.size(); ++i)
        {
            positions.push_back(Vector3f(float(i), 1, 2));
            handles.push_back(set[i]->GetTransformAccess());
        }
        // The first quiet root keeps its value: nothing to mark for it.
        positions[0] = set[0]->GetLocalPosition();
        if (batched)
            SetLocalPositions(handles.data(), positions.data(), handles.size());
        else
        {
            for (size_t i = 0; i < set.size(); ++i)
                set[i]->SetLocalPosition(positions[i]);
        }
        std::vector<Vector3f> now;
        for (Transform* t : set)
            now.push_back(t->GetLocalPosition());
        EXPECT_EQ(now, positions);
        TransformAccessList changed;
        gathered.push_back(gTransformChangeDispatch->GetAndClearChangedTransforms(system, changed));
        logs.push_back(TransformMessageLog::s_Entries);
        for (TransformMessageLog::Entry& e : logs.back())
            e.target = nullptr; // the two runs have different objects
        for (Transform* t : set)
            EXPECT_TRUE(CheckTransformInvariants(t->GetRoot()));
        std::vector<Transform*> roots;
        for (Transform* t : set)
        {
            if (t->GetParent() == nullptr)
                roots.push_back(t);
        }
        for (Transform* root : roots)
            DestroySubtree(root);
    }
    // Everything changed but the first root, the child with its parent.
    EXPECT_EQ(gathered[0], 6u);
    EXPECT_EQ(gathered[1], gathered[0]);
    ASSERT_EQ(logs[1].size(), logs[0].size());
    for (size_t i = 0; i < logs[0].size(); ++i)
    {
        EXPECT_EQ(logs[1][i].message, logs[0][i].message);
        EXPECT_EQ(logs[1][i].data, logs[0][i].data);
    }
    gTransformChangeDispatch->UnregisterSystem(system);
}

// Transforms that get messages are set after the quiet ones and looked up by identifier, so a
// handler destroying a later member of the batch ends that member's part only.
TEST_F(TransformBatchedSetters, HandlerDestroyingALaterMember)
{
    Transform* first = Make("first");
    Listen(first);
    Transform* second = Make("second");
    Listen(second);
    Transform* quiet = Make("quiet");
    const int32_t secondID = second->GetInstanceID();
    TransformMessageLog::s_Hook = [&](const TransformMessageLog::Entry& e)
    {
        if (e.target == first)
        {
            if (Object* object = Object::IDToPointer(secondID))
                DestroySubtree(static_cast<Transform*>(object));
        }
    };
    const TransformAccess handles[] = {first->GetTransformAccess(), second->GetTransformAccess(),
                                       quiet->GetTransformAccess()};
    const Vector3f positions[] = {Vector3f(1, 0, 0), Vector3f(2, 0, 0), Vector3f(3, 0, 0)};
    TransformMessageLog::s_Entries.clear();
    SetLocalPositions(handles, positions, 3);
    TransformMessageLog::s_Hook = nullptr;
    EXPECT_EQ(Object::IDToPointer(secondID), nullptr);
    ASSERT_EQ(TransformMessageLog::s_Entries.size(), 1u);
    EXPECT_EQ(first->GetLocalPosition(), Vector3f(1, 0, 0));
    EXPECT_EQ(quiet->GetLocalPosition(), Vector3f(3, 0, 0));
}
} // namespace
