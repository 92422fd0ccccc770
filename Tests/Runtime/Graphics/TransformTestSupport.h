#pragma once
// Shared by the transform tests: game objects with real transforms on the object model, a listener
// component that records the transform messages its game object receives, and a checker of every
// structural invariant of a store.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameObjectDestruction.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Graphics/TransformHierarchy.h"
#include "Runtime/Graphics/TransformLocalValues.h"
#include "Tests/Runtime/BaseClasses/ObjectTestSupport.h"

// The listener is the Halo stand-in (a behaviour that requires a transform) with handlers for the
// transform messages, registered once for the whole test program.
struct TransformMessageLog
{
    struct Entry
    {
        Transform* target;
        std::string message;
        int data;
    };
    static inline std::vector<Entry> s_Entries;
    // Called after each entry is recorded; tests use it to act from inside a handler.
    static inline std::function<void(const Entry&)> s_Hook;

    template <const char* Name>
    static void Record(Object* receiver, int, MessageData& data)
    {
        auto* component = static_cast<Zelta::Component*>(receiver);
        s_Entries.push_back({static_cast<Transform*>(component->GetGameObject().QueryComponentTransform()),
                             Name, data.type == &ZeltaTypes::NonClassInt ? data.GetInt() : 0});
        if (s_Hook)
            s_Hook(s_Entries.back());
    }

    static void EnsureHandlers();
    static size_t Count(const char* message)
    {
        size_t count = 0;
        for (const Entry& e : s_Entries)
            count += e.message == message ? 1 : 0;
        return count;
    }
};

inline constexpr char kChangedMessage[] = "Changed";
inline constexpr char kChildrenMessage[] = "Children";
inline constexpr char kParentMessage[] = "Parent";
inline constexpr char kBeforeParentMessage[] = "BeforeParent";

inline void TransformMessageLog::EnsureHandlers()
{
    static const bool s_Ready = []
    {
        EnsureObjectModelForTests();
        MessageHandler& handler = MessageHandler::Get();
        handler.RegisterMessageCallback(&ZeltaTypes::Halo, kOnTransformChanged, Record<kChangedMessage>,
                                        &ZeltaTypes::NonClassInt);
        handler.RegisterMessageCallback(&ZeltaTypes::Halo, kOnTransformChildrenChanged,
                                        Record<kChildrenMessage>, nullptr);
        handler.RegisterMessageCallback(&ZeltaTypes::Halo, kOnTransformParentChanged, Record<kParentMessage>,
                                        nullptr);
        handler.RegisterMessageCallback(&ZeltaTypes::Halo, kOnBeforeTransformParentChanged,
                                        Record<kBeforeParentMessage>, nullptr);
        handler.ResolveCallbacks();
        return true;
    }();
    (void)s_Ready;
}

class TransformFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TransformMessageLog::EnsureHandlers();
        // A fresh dispatch per test, with only the "has changed" system registered.
        Transform::CleanupClass();
        Transform::InitializeClass();
        TransformMessageLog::s_Entries.clear();
        TransformMessageLog::s_Hook = nullptr;
        RecordingComponent::s_Hook = nullptr;
    }
    void TearDown() override
    {
        RecordingComponent::s_Hook = nullptr;
        TransformMessageLog::s_Hook = nullptr;
        for (auto it = m_Created.rbegin(); it != m_Created.rend(); ++it)
        {
            if (Object* object = Object::IDToPointer(*it))
                DestroyObjectHighLevel(object, true);
        }
        m_Created.clear();
        TransformMessageLog::s_Entries.clear();
    }

    // A game object with its transform, under `parent` with its local values kept.
    Transform* Make(const char* name = "", Transform* parent = nullptr)
    {
        GameObject* gameObject = CreateGameObject(name, {"Transform"});
        m_Created.push_back(gameObject->GetInstanceID());
        Transform* t = static_cast<Transform*>(gameObject->QueryComponentTransform());
        if (parent != nullptr)
        {
            EXPECT_TRUE(t->SetParent(parent, kLocalPositionStays));
        }
        return t;
    }
    // Gives the transform's game object a component that handles the transform messages.
    static void Listen(Transform* t) { AddComponent(t->GetGameObject(), kClassHalo); }

    // Destroys the game object hierarchy of the transform.
    static void DestroySubtree(Transform* t) { DestroyObjectHighLevel(&t->GetGameObject(), true); }

    std::vector<int32_t> m_Created;

public:
    static void Collect(Transform* t, std::vector<Transform*>& out)
    {
        out.push_back(t);
        for (Transform* child : t->GetChildren())
            Collect(child, out);
    }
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
    if (uint32_t(h.Slot(0).deepChildCount) != preorder.size())
        return AssertionFailure() << "count " << h.Slot(0).deepChildCount << " vs " << preorder.size();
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
        if (h.Slot(slot).deepChildCount != t->CountNodesDeep())
            return AssertionFailure() << "deep child count of slot " << slot;
        if (h.Slot(slot).transformType != TransformInternal::CalculateTransformType(h.Slot(slot).trs.s))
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
