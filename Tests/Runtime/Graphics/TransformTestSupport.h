#pragma once
// Shared by the transform tests: the class set-up, owner hooks that record messages, and a checker
// of every structural invariant of a store.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Graphics/Transform.h"
#include "Runtime/Graphics/TransformHierarchy.h"
#include "Runtime/Graphics/TransformLocalValues.h"
#include "Runtime/Graphics/TransformOwner.h"

struct TransformTestOwners
{
    struct Message
    {
        Transform* target;
        TransformMessage message;
        int data;
    };
    std::map<const Transform*, std::string> names;
    std::map<const Transform*, int> activationStates;
    std::map<const Transform*, bool> inactive;
    std::map<const Transform*, bool> handlesChanged;
    std::vector<Message> messages;
    std::vector<Transform*> activeOrder;

    static TransformTestOwners*& Current()
    {
        static TransformTestOwners* s_Current = nullptr;
        return s_Current;
    }

    static void Install(TransformTestOwners* owners)
    {
        Current() = owners;
        static const TransformOwnerCallbacks callbacks = {
            [](const Transform& t)
            {
                auto found = Current()->names.find(&t);
                return found == Current()->names.end() ? "" : found->second.c_str();
            },
            [](const Transform& t) { return !Current()->inactive[&t]; },
            [](const Transform& t) { return Current()->activationStates[&t]; },
            [](const Transform&) { return 0; },
            [](const Transform&) { return false; },
            [](const Transform& t) { return Current()->handlesChanged[&t]; },
            [](Transform& t, TransformMessage m, int data) {
                Current()->messages.push_back({&t, m, data});
            },
            [](Transform&) {},
            [](Transform&, Transform*) {},
            [](Transform&) {},
            [](bool (*visit)(Transform&, void*), void* user)
            {
                for (Transform* t : Current()->activeOrder)
                {
                    if (!Current()->inactive[t] && visit(*t, user))
                        return;
                }
            },
        };
        SetTransformOwnerCallbacks(owners != nullptr ? &callbacks : nullptr);
    }
};

class TransformFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Transform::InitializeClass();
        TransformTestOwners::Install(&m_Owners);
    }
    void TearDown() override
    {
        m_Transforms.clear();
        TransformTestOwners::Install(nullptr);
        Transform::CleanupClass();
    }

    Transform* Make(const char* name = "", Transform* parent = nullptr)
    {
        m_Transforms.push_back(std::make_unique<Transform>());
        Transform* t = m_Transforms.back().get();
        m_Owners.names[t] = name;
        t->AwakeFromLoad(1);
        if (parent != nullptr)
        {
            EXPECT_TRUE(t->SetParent(parent, kLocalPositionStays));
        }
        return t;
    }

    // Releases the subtree the way destruction does: slots first, then the objects.
    void DestroySubtree(Transform* t)
    {
        if (t->GetParent() != nullptr)
            t->RemoveFromParent(kRemoveParentReleaseSlots);
        std::vector<Transform*> order;
        Collect(t, order);
        for (auto it = order.rbegin(); it != order.rend(); ++it)
        {
            for (auto& owned : m_Transforms)
            {
                if (owned.get() == *it)
                    owned.reset();
            }
        }
    }

public:
    static void Collect(Transform* t, std::vector<Transform*>& out)
    {
        out.push_back(t);
        for (Transform* child : t->GetChildren())
            Collect(child, out);
    }

protected:
    TransformTestOwners m_Owners;
    std::vector<std::unique_ptr<Transform>> m_Transforms;
};

// Every invariant of the store that holds `root`'s tree; reports through gtest and returns whether
// all held.
inline ::testing::AssertionResult CheckTransformInvariants(Transform& root)
{
    using ::testing::AssertionFailure;
    TransformAccess access = root.GetTransformAccess();
    if (root.GetParent() != nullptr)
        return AssertionFailure() << "not a root";
    if (access.hierarchy == nullptr || access.index != 0)
        return AssertionFailure() << "root is not slot 0";
    const TransformHierarchy& h = *access.hierarchy;
    std::vector<Transform*> preorder;
    TransformFixture::Collect(&root, preorder);
    if (uint32_t(h.deepChildCount[0]) != preorder.size())
        return AssertionFailure() << "count " << h.deepChildCount[0] << " vs " << preorder.size();
    std::vector<int> seen(h.capacity, 0);
    int32_t slot = 0, previous = -1;
    for (size_t k = 0; k < preorder.size(); ++k)
    {
        if (slot < 0 || uint32_t(slot) >= h.capacity)
            return AssertionFailure() << "thread ends early at " << k;
        Transform* t = preorder[k];
        if (h.prevIndices[slot] != previous)
            return AssertionFailure() << "prev link broken at slot " << slot;
        if (h.transformPointers[slot] != t)
            return AssertionFailure() << "thread order differs from children order at " << k;
        if (!(t->GetTransformAccess() == TransformAccess{access.hierarchy, slot}))
            return AssertionFailure() << "transform does not point back at slot " << slot;
        const int32_t expectedParent = t->GetParent() ? t->GetParent()->GetTransformHierarchyIndex() : -1;
        if (h.parentIndices[slot] != expectedParent)
            return AssertionFailure() << "parent index of slot " << slot;
        if (h.deepChildCount[slot] != t->CountNodesDeep())
            return AssertionFailure() << "deep child count of slot " << slot;
        if (h.transformType[slot] != TransformInternal::CalculateTransformType(h.localTransforms[slot].s))
            return AssertionFailure() << "transform type of slot " << slot;
        seen[slot]++;
        previous = slot;
        slot = h.nextIndices[slot];
    }
    if (slot != -1)
        return AssertionFailure() << "used thread runs past the tree";
    previous = -1;
    size_t freeCount = 0;
    for (int32_t i = h.firstFree; i != -1; previous = i, i = h.nextIndices[i])
    {
        if (uint32_t(i) >= h.capacity || seen[i]++ != 0 || h.prevIndices[i] != previous)
            return AssertionFailure() << "free thread broken at slot " << i;
        ++freeCount;
    }
    if (freeCount + preorder.size() != h.capacity)
        return AssertionFailure() << "slots lost: " << freeCount << " free, " << preorder.size() << " used, "
                                  << h.capacity << " capacity";
    return ::testing::AssertionSuccess();
}
