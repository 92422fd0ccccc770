// The reference walk, strong-reference collection and copies of objects through bytes, over the
// object model's own classes.
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"

#include <gtest/gtest.h>

#include <map>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectCreation.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Serialize/CollectPPtrs.h"
#include "Runtime/Serialize/ObjectBytes.h"
#include "Runtime/Serialize/ObjectSerializeRedirect.h"
#include "Runtime/Serialize/TransferPPtr.h"
#include "Tests/Runtime/BaseClasses/GameObjectTestFixture.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"

namespace
{
// A value with one reference of each strength and a plain field.
struct Links
{
    PPtr<Object> weak;
    PPtr<Object> strong;
    int32_t plain = 77;
    std::map<PPtr<Object>, int32_t> keyed;
    static const char* GetTypeString() { return "Links"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(weak, "weak");
        transfer.Transfer(strong, "strong", kStrongPPtrMask);
        transfer.Transfer(plain, "plain");
        transfer.Transfer(keyed, "keyed");
    }
};

class RecordingFunctor : public GenerateIDFunctor
{
public:
    int32_t GenerateInstanceID(int32_t oldInstanceID, TransferMetaFlags metaFlags) override
    {
        m_Seen.push_back({oldInstanceID, metaFlags});
        return oldInstanceID + 1000;
    }
    std::vector<std::pair<int32_t, uint32_t>> m_Seen;
};

// An asset holding a strong reference to the next one and a weak one to anything.
class ChainLink : public TestObject
{
public:
    ChainLink(MemLabelId label, ObjectCreationMode mode) : TestObject(label, mode) {}
    DECLARE_OBJECT_SERIALIZE()
public:
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TestObject::Transfer(transfer);
        transfer.Transfer(m_Next, "m_Next", kStrongPPtrMask);
        transfer.Transfer(m_Weak, "m_Weak");
    }
    PPtr<Object> m_Next;
    PPtr<Object> m_Weak;
};

using RemapFixture = GameObjectFixture;
} // namespace

IMPLEMENT_OBJECT_SERIALIZE(ChainLink)

TEST(RemapPPtrTransfer, VisitsReferencesWithTheirFlagsAndWritesBackOnlyWhenAsked)
{
    for (bool writeBack : {false, true})
    {
        Links links;
        links.weak = PPtr<Object>(2);
        links.strong = PPtr<Object>(4);
        links.keyed[PPtr<Object>(6)] = 1;
        RecordingFunctor functor;
        RemapPPtrTransfer transfer(kNoTransferInstructionFlags, writeBack);
        transfer.SetGenerateIDFunctor(&functor);
        transfer.PushMetaFlag(kHideInEditorMask);
        transfer.Transfer(links, "links");
        transfer.PopMetaFlag();
        const std::vector<std::pair<int32_t, uint32_t>> expected = {
            {2, kHideInEditorMask}, {4, kHideInEditorMask | kStrongPPtrMask}, {6, kHideInEditorMask}};
        EXPECT_EQ(functor.m_Seen, expected);
        EXPECT_EQ(links.plain, 77);
        EXPECT_EQ(links.weak.GetInstanceID(), writeBack ? 1002 : 2);
        EXPECT_EQ(links.strong.GetInstanceID(), writeBack ? 1004 : 4);
        ASSERT_EQ(links.keyed.size(), 1u);
        EXPECT_EQ(links.keyed.begin()->first.GetInstanceID(), writeBack ? 1006 : 6);
        EXPECT_EQ(transfer.GetMetaFlags(), kNoTransferFlags);
    }
}

TEST_F(RemapFixture, CollectsStrongReferencesOfLongChainsWithoutRecursion)
{
    // 50000 links: a walk that recursed once per link would overflow the stack (under the
    // sanitizers by far).
    constexpr int kLinks = 50000;
    std::vector<ChainLink*> links;
    for (int i = 0; i < kLinks; ++i)
        links.push_back(CreateObjectFromCode<ChainLink>(kAwakeDefault));
    GameObject* outsider = Make("weakly referenced");
    for (int i = 0; i + 1 < kLinks; ++i)
    {
        links[i]->m_Next = PPtr<Object>(links[i + 1]);
        links[i]->m_Weak = PPtr<Object>(outsider);
    }
    // The last link closes a cycle back to the middle.
    links.back()->m_Next = PPtr<Object>(links[kLinks / 2]);

    InstanceIDSet ids;
    CollectPPtrs(*links[0], ids);
    EXPECT_EQ(ids.size(), size_t(kLinks));
    EXPECT_EQ(ids.count(outsider->GetInstanceID()), 0u);

    ObjectPointerList objects;
    CollectPPtrs(*links[kLinks - 3], objects);
    // From inside the cycle only the cycle is reachable.
    ASSERT_EQ(objects.size(), size_t(kLinks / 2));
    for (size_t i = 1; i < objects.size(); ++i)
        EXPECT_LT(objects[i - 1]->GetInstanceID(), objects[i]->GetInstanceID());
    for (ChainLink* link : links)
        DestroySingleObject(link);
}

TEST_F(RemapFixture, GameObjectRoundTripsThroughBytesAndCopiesSkipComponents)
{
    GameObject* source = Make("Source");
    source->SetLayer(5);
    Record(*source);
    dynamic_array<uint8_t> bytes;
    ASSERT_TRUE(WriteObjectToVector(*source, bytes));

    GameObject* destination = Make("Destination");
    ASSERT_TRUE(ReadObjectFromVector(*destination, bytes));
    EXPECT_STREQ(destination->GetName(), "Source");
    EXPECT_EQ(destination->GetLayer(), 5);
    const int last = source->GetComponentCount() - 1;
    ASSERT_GE(last, 0);
    ASSERT_EQ(destination->GetComponentCount(), source->GetComponentCount());
    EXPECT_EQ(destination->GetComponentPtrAtIndex(last), source->GetComponentPtrAtIndex(last));
    EXPECT_EQ(destination->GetComponentTypeIndexAtIndex(last), source->GetComponentTypeIndexAtIndex(last));
    // Put the destination back as it was before checking the copy path.
    destination->GetComponentContainerInternal().clear();

    GameObject* copy = Make("Copy");
    EXPECT_TRUE(CopySerialized(*source, *copy));
    EXPECT_STREQ(copy->GetName(), "Source");
    EXPECT_EQ(copy->GetLayer(), 5);
    EXPECT_EQ(copy->GetComponentIndex(source->GetComponentPtrAtIndex(last)), -1);
    EXPECT_FALSE(CopySerializedIfDifferent(*source, *copy));

    LogCapture log;
    EXPECT_FALSE(CopySerialized(*source, *source->GetComponentPtrAtIndex(last)));
    EXPECT_TRUE(log.Contains("Source and Destination Types do not match"));
}

TEST_F(RemapFixture, TruncatedObjectBytesAreReported)
{
    GameObject* source = Make("Truncated");
    dynamic_array<uint8_t> bytes;
    ASSERT_TRUE(WriteObjectToVector(*source, bytes));
    bytes.resize_uninitialized(bytes.size() - 2);
    GameObject* destination = Make("Other");
    LogCapture log;
    EXPECT_FALSE(ReadObjectFromVector(*destination, bytes));
    EXPECT_TRUE(log.Contains("Error while reading serialized data."));
}

// A reference read from a file may name an object of another class: a direct reference to a
// component that names a game object must read as missing, not be used as a component.
TEST_F(RemapFixture, DirectReferencesOfAnotherClassReadAsMissing)
{
    GameObject* owner = Make("owner");
    PPtr<Object> named(owner->GetInstanceID());
    const Bytes bytes = WriteValue<false>(named);
    ImmediatePtr<Zelta::Component> component;
    ReadValue<false>(bytes, component);
    EXPECT_EQ(component.Get(), nullptr);
    ImmediatePtr<GameObject> gameObject;
    ReadValue<false>(bytes, gameObject);
    EXPECT_EQ(gameObject.Get(), owner);
}
