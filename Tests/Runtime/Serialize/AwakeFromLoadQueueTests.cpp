/*
 * Checks how loaded objects are sorted into wake groups by class and in what order they wake. One
 * test asks the queue for the group of a list of classes. The others fill a queue with recorder
 * objects that report a chosen class, register their identifiers, run one of two wake passes and
 * compare a shared text log with the expected sequence. Registration has to come before the wake,
 * because both the destruction during a wake and the fixture's cleanup find objects by identifier.
 */
#include "Runtime/Serialize/AwakeFromLoadQueue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/TypeRecords.h"
#include "Tests/Runtime/BaseClasses/ObjectTestSupport.h"

namespace
{
TEST(AwakeFromLoadQueue, GroupsFollowTheClassTable)
{
    EnsureObjectModelForTests();
    struct Case
    {
        const RTTI* type;
        int group;
    };
    // Lower groups wake first, so a GameObject (1) wakes before a Transform (2), and a Material
    // (5) after the textures (3) and shaders (4).
    const Case cases[] = {
        {&ZeltaTypes::TagManager, 0},
        {&ZeltaTypes::TimeManager, 0},
        {&ZeltaTypes::GameObject, 1},
        {&ZeltaTypes::Transform, 2},
        {&ZeltaTypes::RectTransform, 2},
        {&ZeltaTypes::Texture2D, 3},
        {&ZeltaTypes::Cubemap, 3},
        {&ZeltaTypes::RenderTexture, 3},
        {&ZeltaTypes::Shader, 4},
        {&ZeltaTypes::Material, 5},
        {&ZeltaTypes::TerrainData, 6},
        {&ZeltaTypes::Mesh, 7},
        {&ZeltaTypes::MonoScript, 7},
        {TypeOf<TestObject>(), 7},
        {&ZeltaTypes::Canvas, 8},
        {&ZeltaTypes::Rigidbody, 9},
        {&ZeltaTypes::Rigidbody2D, 9},
        {&ZeltaTypes::BoxCollider2D, 10},
        {&ZeltaTypes::CircleCollider2D, 10},
        {&ZeltaTypes::CanvasGroup, 11},
        {&ZeltaTypes::Camera, 11},
        {&ZeltaTypes::Animator, 12},
        {&ZeltaTypes::VudoRuvoviroz, 13},
        {&RecordingComponent::s_Type, 11},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AwakeFromLoadQueue::DetermineQueueIndex(c.type), c.group) << c.type->className;
}

// An object that reports a chosen class and records when it wakes.
class AwakeRecorder : public Object
{
public:
    // Static so that the entries outlive the objects that wrote them; a recorder may be destroyed
    // before the log is compared.
    static inline std::vector<std::string> s_Log;
    static inline std::vector<int32_t> s_DestroyOnAwake;

    AwakeRecorder(MemLabelId label, ObjectCreationMode mode, const RTTI* type)
        : Object(label, mode), m_Type(type)
    {
    }
    // Lets one C++ class stand in for a Transform, a Mesh or a script: the expected orders depend
    // on the type reported here.
    const RTTI* GetTypeInfoVirtualInternal() const override { return m_Type; }
    void AwakeFromLoad(AwakeFromLoadMode mode) override
    {
        // An entry reads as class, identifier and numeric mode, for example "GameObject#900002/3".
        s_Log.push_back(std::string(m_Type->className) + "#" + std::to_string(GetInstanceID()) + "/" +
                        std::to_string(mode));
        for (int32_t id : s_DestroyOnAwake)
        {
            if (Object* victim = Object::IDToPointer(id))
                DestroySingleObject(victim);
        }
        // Emptied after one use, so only the first recorder to wake destroys anything. In the
        // persistent manager test that is TagManager 900012, the sole object of group 0.
        s_DestroyOnAwake.clear();
    }
    void CheckConsistency() override { s_Log.push_back(std::string("check ") + m_Type->className); }

private:
    const RTTI* m_Type;
};

class AwakeOrder : public testing::Test
{
protected:
    void SetUp() override
    {
        EnsureObjectModelForTests();
        AwakeRecorder::s_Log.clear();
    }
    void TearDown() override
    {
        for (AwakeRecorder* object : m_Objects)
        {
            // Compares pointers without touching the object, which the test may have destroyed
            // already. An identifier that no longer resolves to it is skipped, which avoids a
            // second destruction.
            if (Object::IDToPointer(m_IDs[object]) == object)
                DestroySingleObject(object);
        }
        // The order function is static state and would otherwise carry over into later tests.
        AwakeFromLoadQueue::SetExecutionOrderFunction(nullptr);
    }
    AwakeRecorder* Make(const RTTI& type, int32_t id)
    {
        AwakeRecorder* object =
            ZELTA_NEW(AwakeRecorder, kMemBaseObject)(kMemBaseObject, kObjectCreateDefault, &type);
        object->SetInstanceID(id);
        m_Objects.push_back(object);
        m_IDs[object] = id;
        return object;
    }

    std::vector<AwakeRecorder*> m_Objects;
    // Keeps the identifier outside the object, so TearDown need not read it from one that is gone.
    std::map<AwakeRecorder*, int32_t> m_IDs;
};

TEST_F(AwakeOrder, PersistentManagerWakesGroupsInOrderByAscendingIdentifier)
{
    AwakeFromLoadQueue queue(kMemTempAlloc);
    // Identifiers chosen from the file-object range, far from anything other tests create.
    queue.Add(*Make(ZeltaTypes::VudoRuvoviroz, 900010));
    queue.Add(*Make(ZeltaTypes::Transform, 900008));
    queue.Add(*Make(ZeltaTypes::GameObject, 900006));
    queue.Add(*Make(ZeltaTypes::GameObject, 900002));
    queue.Add(*Make(ZeltaTypes::TagManager, 900012));
    queue.Add(*Make(ZeltaTypes::Material, 900004));
    EXPECT_EQ(queue.Size(), 6u);
    EXPECT_TRUE(queue.IsInQueue(*m_Objects[0]));

    queue.RegisterObjectInstanceIDs();
    EXPECT_EQ(Object::IDToPointer(900010), m_Objects[0]);
    // The first game object destroys the second one's transform before it wakes.
    AwakeRecorder::s_DestroyOnAwake = {900008};
    queue.PersistentManagerAwakeFromLoad();

    // Transform 900008 was queued but destroyed before group 2 was reached, so it must be skipped
    // without a trace. Game object 900002 precedes 900006 although it was added later.
    const std::vector<std::string> expected = {"TagManager#900012/3", "GameObject#900002/3",
                                               "GameObject#900006/3", "Material#900004/3",
                                               "VudoRuvoviroz#900010/3"};
    EXPECT_EQ(AwakeRecorder::s_Log, expected);
    EXPECT_EQ(GetExecutionRestrictions(), kNoRestriction);
}

TEST_F(AwakeOrder, OwnQueuesCheckConsistencyAndOrderBehavioursByExecutionOrder)
{
    // Lower values wake first: 900024 gets -100 and goes ahead of 900022 and 900020, which both
    // get 0.
    AwakeFromLoadQueue::SetExecutionOrderFunction([](Object& object)
                                                  { return object.GetInstanceID() == 900024 ? -100 : 0; });
    AwakeFromLoadQueue queue(kMemTempAlloc);
    queue.Add(*Make(ZeltaTypes::VudoRuvoviroz, 900020));
    queue.Add(*Make(ZeltaTypes::VudoRuvoviroz, 900022));
    queue.Add(*Make(ZeltaTypes::VudoRuvoviroz, 900024));
    queue.Add(*Make(ZeltaTypes::Transform, 900026));
    queue.Add(*Make(ZeltaTypes::Mesh, 900028));
    queue.RegisterObjectInstanceIDs();
    queue.AwakeFromLoad(kAwakeLoadedFromFile, true);

    // Game objects and transforms are checked before anything wakes; the others just before their
    // group; equal execution orders wake the higher identifier first.
    const std::vector<std::string> expected = {
        "check Transform",        "Transform#900026/1",     "check Mesh",          "Mesh#900028/1",
        "check VudoRuvoviroz",    "check VudoRuvoviroz",    "check VudoRuvoviroz", "VudoRuvoviroz#900024/1",
        "VudoRuvoviroz#900022/1", "VudoRuvoviroz#900020/1",
    };
    EXPECT_EQ(AwakeRecorder::s_Log, expected);

    // Waking does not empty the queue: all five objects are still listed. Clearing the script
    // group removes the three behaviours and leaves the Transform and the Mesh.
    dynamic_array<int32_t> ids(kMemTempAlloc);
    queue.ExtractAllObjects(ids);
    EXPECT_EQ(ids.size(), 5u);
    queue.ClearQueue(AwakeFromLoadQueue::kScriptBehaviourQueue);
    EXPECT_EQ(queue.Size(), 2u);
    queue.Clear();
    EXPECT_TRUE(queue.IsEmpty());
}
} // namespace
