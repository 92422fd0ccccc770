/*
 * Drives creation, lookup, loading, querying and destruction of objects through the process-wide
 * object model, with a loader that makes objects in memory instead of reading files. Tests take
 * objects from the fixture's Create, which notes their identifiers, and teardown destroys those
 * that still exist. The identifier map is shared by the whole program, so an object left behind by
 * one test would change what the type queries of another return. Objects brought in through the
 * loader are not noted, and a test that loads one has to destroy it itself.
 */
#include "Runtime/BaseClasses/Object.h"

#include <gtest/gtest.h>

#include <vector>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/ObjectQueries.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/PersistentObjectLoader.h"
#include "Tests/Runtime/BaseClasses/LogCapture.h"
#include "Tests/Runtime/BaseClasses/ObjectTestSupport.h"

namespace
{
// A persistent manager stand-in: every positive identifier it is asked for is "in a file".
class FakeLoader : public PersistentObjectLoader
{
public:
    Object* ReadObject(int32_t id) override
    {
        // Counted before the attempt, so a read that yields null counts too. Tests compare this
        // number to tell a lookup answered from memory from one that went to the loader.
        ++reads;
        Object* object = Object::Produce(TypeOf<TestObject>(), id, kMemBaseObject, kObjectCreateDefault);
        // A loaded object counts as persistent, and DestroyedAndUnloadedObjects expects its
        // destruction to come back through MakeObjectUnpersistent.
        if (object != nullptr)
            object->SetIsPersistent(true);
        return object;
    }
    Object* ReadObjectThreaded(int32_t) override { return nullptr; }
    bool IsObjectAvailable(int32_t id) override { return id > 0; }
    void MakeObjectUnpersistent(int32_t id, bool destroyFromFile) override
    {
        // The sign carries the flag: 4000 is stored as 4000 when the file entry goes too, and as
        // -4000 when it stays.
        unpersisted.push_back(destroyFromFile ? id : -id);
    }
    Object* PreallocateObject(int32_t id, bool) override { return ReadObject(id); }

    int reads = 0;
    std::vector<int32_t> unpersisted;
};

class ObjectModel : public testing::Test
{
protected:
    void SetUp() override { EnsureObjectModelForTests(); }
    void TearDown() override
    {
        // The loader is a local of the test body and is already gone by now, so the global pointer
        // to it must be cleared before any object is destroyed.
        SetPersistentObjectLoader(nullptr);
        // An object the test destroyed itself looks up as null here, and that null is what
        // DestroySingleObject receives.
        for (int32_t id : m_Created)
            DestroySingleObject(Object::IDToPointer(id));
    }
    TestObject* Create()
    {
        TestObject* object = CreateObjectFromCode<TestObject>();
        // The identifier is kept rather than the pointer, since a test may destroy the object and
        // leave the pointer dangling.
        m_Created.push_back(object->GetInstanceID());
        return object;
    }

    std::vector<int32_t> m_Created;
};

TEST_F(ObjectModel, RunTimeIdentifiersAreNegativeEvenAndCountDownByTwo)
{
    TestObject* first = Create();
    TestObject* second = Create();
    EXPECT_LE(first->GetInstanceID(), -12);
    // The remainder takes the sign of the dividend, so an odd negative would give -1, while -12
    // gives 0.
    EXPECT_EQ(first->GetInstanceID() % 2, 0);
    EXPECT_EQ(second->GetInstanceID(), first->GetInstanceID() - 2);
    EXPECT_EQ(Object::IDToPointer(first->GetInstanceID()), first);
    EXPECT_TRUE(first->IsDerivedFrom<NamedObject>());
    EXPECT_FALSE(first->IsDerivedFrom(TypeOf<GameManager>()));
    EXPECT_EQ(first->GetClassID(), kClassTestObject);
}

TEST_F(ObjectModel, PPtrConversionsKeepTheIdentifier)
{
    TestObject* object = Create();
    PPtr<TestObject> derived(object);
    // The pointer goes up to the base type and back down again, and both steps have to carry the
    // same identifier.
    PPtr<NamedObject> base = derived;
    PPtr<TestObject> back(base);
    EXPECT_EQ(base.GetInstanceID(), object->GetInstanceID());
    EXPECT_TRUE(back == base);
    EXPECT_EQ(static_cast<TestObject*>(back), object);
    EXPECT_EQ(dynamic_pptr_cast<TestObject>(base), object);
    // The identifier belongs to a live TestObject, which is no GameManager, so the cast must give
    // null instead of a wrongly typed pointer.
    EXPECT_EQ(dynamic_pptr_cast<GameManager>(PPtr<Object>(object->GetInstanceID())), nullptr);
    EXPECT_EQ(static_cast<Object*>(PPtr<Object>()), nullptr);
}

TEST_F(ObjectModel, DestroyedAndUnloadedObjects)
{
    FakeLoader loader;
    SetPersistentObjectLoader(&loader);
    TestObject* runTime = Create();
    const int32_t runTimeID = runTime->GetInstanceID();
    DestroySingleObject(runTime);
    EXPECT_EQ(static_cast<Object*>(PPtr<Object>(runTimeID)), nullptr);
    // A run-time identifier not in the map never reaches the persistent manager.
    EXPECT_EQ(static_cast<Object*>(PPtr<Object>(-4000)), nullptr);
    // Two failed lookups of negative identifiers, one destroyed and one unknown, have left the
    // loader untouched.
    EXPECT_EQ(loader.reads, 0);

    PPtr<TestObject> fromFile(4000);
    TestObject* loaded = fromFile;
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loader.reads, 1);
    EXPECT_EQ(loaded->GetInstanceID(), 4000);
    EXPECT_EQ(static_cast<TestObject*>(fromFile), loaded);
    // The second conversion finds the object in memory, so the count stays at 1.
    EXPECT_EQ(loader.reads, 1);
    // Unloading frees the object but keeps its file entry: nothing is reported to the loader, and
    // the next conversion reads 4000 again, raising the count to 2. Destroying it afterwards does
    // report 4000, positive because the file entry goes as well.
    UnloadObject(loaded);
    EXPECT_TRUE(loader.unpersisted.empty());
    TestObject* reloaded = fromFile;
    ASSERT_NE(reloaded, nullptr);
    EXPECT_EQ(reloaded->GetInstanceID(), 4000);
    EXPECT_EQ(loader.reads, 2);
    DestroySingleObject(reloaded);
    EXPECT_EQ(loader.unpersisted, std::vector<int32_t>{4000});
}

// Fault: scripts can pass any identifier; the map's empty and deleted keys must never reach it.
TEST_F(ObjectModel, ReservedAndTakenIdentifiersAreRefused)
{
    for (int32_t id : {0, -1, -2})
        EXPECT_EQ(Object::IDToPointer(id), nullptr) << id;
    LogCapture log;
    for (int32_t id : {-1, -2})
        EXPECT_EQ(Object::Produce(TypeOf<TestObject>(), id, kMemBaseObject, kObjectCreateDefault), nullptr);
    TestObject* existing = Create();
    // The counter is static and runs on across tests, so only the difference from this snapshot
    // means anything. No change after the refused call shows that no second object was
    // constructed.
    const int before = TestObject::s_Constructed;
    EXPECT_EQ(Object::Produce(TypeOf<TestObject>(), existing->GetInstanceID(), kMemBaseObject,
                              kObjectCreateDefault),
              nullptr);
    EXPECT_EQ(TestObject::s_Constructed, before);
    // The refused call must leave the map entry of the first object in place.
    EXPECT_EQ(Object::IDToPointer(existing->GetInstanceID()), existing);
    EXPECT_TRUE(log.Contains("already exists"));
    EXPECT_EQ(log.Count("reserved instance ID"), 2u);
}

TEST_F(ObjectModel, CheckInstanceIDsLoadedAndAvailability)
{
    FakeLoader loader;
    SetPersistentObjectLoader(&loader);
    TestObject* object = Create();
    int32_t ids[] = {object->GetInstanceID(), 6000, -7000};
    // The array is edited in place: the loaded object's entry becomes 0 and the others stay. -7000
    // stays although the loader cannot supply it, so a remaining entry means not loaded, not that
    // it could be.
    CheckInstanceIDsLoaded(ids, 3);
    EXPECT_EQ(ids[0], 0);
    EXPECT_EQ(ids[1], 6000);
    EXPECT_EQ(ids[2], -7000);
    EXPECT_TRUE(IsObjectAvailable(object->GetInstanceID()));
    EXPECT_TRUE(IsObjectAvailable(6000));
    EXPECT_FALSE(IsObjectAvailable(-7000));
    // Asking whether an object is loaded or available must not load it.
    EXPECT_EQ(loader.reads, 0);
}

TEST_F(ObjectModel, FindInstanceIDsOfTypeSorted)
{
    std::vector<int32_t> created;
    // Identifiers count down, so putting each new one in front gives ascending order: -12, -14,
    // -16 become -16, -14, -12.
    for (int i = 0; i < 5; ++i)
        created.insert(created.begin(), Create()->GetInstanceID());
    InstanceIDList ids;
    FindInstanceIDsOfType(TypeOf<TestObject>(), ids, true);
    EXPECT_EQ(std::vector<int32_t>(ids.begin(), ids.end()), created);
    InstanceIDList none;
    // A null type and a type without live objects both add nothing to the list.
    FindInstanceIDsOfType(nullptr, none);
    FindInstanceIDsOfType(TypeOf<GameManager>(), none);
    EXPECT_TRUE(none.empty());
    ObjectList objects;
    const RTTI* types[] = {TypeOf<GameManager>(), TypeOf<NamedObject>()};
    FindObjectsOfTypes(types, 2, objects);
    // The five are found through their base class NamedObject. The exact count holds only while no
    // other named object is alive.
    EXPECT_EQ(objects.size(), 5u);
}

TEST_F(ObjectModel, HideFlagsKeepSevenBits)
{
    TestObject* object = Create();
    object->SetHideFlags(0x1FF);
    // 0x1FF has nine bits set; the upper two are dropped, which leaves 0x7F.
    EXPECT_EQ(object->GetHideFlags(), 0x7F);
    object->SetHideFlags(kDontAllowDestruction);
    EXPECT_TRUE(object->TestHideFlag(kDontAllowDestruction));
    EXPECT_FALSE(object->IsPersistent());
    // Persistence and hide flags must not disturb each other, so each is changed while the other
    // is checked.
    object->SetIsPersistent(true);
    EXPECT_TRUE(object->IsPersistent());
    EXPECT_EQ(object->GetHideFlags(), kDontAllowDestruction);
    // Teardown destroys the object with no loader installed, so it is turned back into a run-time
    // object first.
    object->SetIsPersistent(false);
}

std::vector<int> gEvents;
void RecordEvent(void* userData, Object*, int kind)
{
    // Packs both values into one number: user data 3 with kind 2 becomes 32. The user data is a
    // plain number in pointer form and is not dereferenced.
    gEvents.push_back(static_cast<int>(reinterpret_cast<intptr_t>(userData)) * 10 + kind);
}
int32_t gLastDestroyed = 0;

TEST_F(ObjectModel, DestructionInvokesEventsAndTheDestroyedCallback)
{
    gEvents.clear();
    TestObject* object = Create();
    object->AddEvent(RecordEvent, reinterpret_cast<void*>(1));
    object->AddEvent(RecordEvent, reinterpret_cast<void*>(2));
    object->AddEvent(RecordEvent, reinterpret_cast<void*>(3));
    // An event is identified by callback and user data together, so removing the pair with 2
    // leaves the same callback registered with 1 and 3.
    object->RemoveEvent(RecordEvent, reinterpret_cast<void*>(2));
    EXPECT_TRUE(object->HasEvent(RecordEvent, reinterpret_cast<void*>(1)));
    EXPECT_FALSE(object->HasEvent(RecordEvent, reinterpret_cast<void*>(2)));
    // The lambda captures nothing, so the identifier has to leave it through a global.
    Object::RegisterDestroyedCallback([](int32_t id) { gLastDestroyed = id; });
    const int32_t id = object->GetInstanceID();
    const int destroyedBefore = TestObject::s_Destroyed;
    DestroySingleObject(object);
    // The registration belongs to Object as a whole and would otherwise still fire for objects
    // destroyed in later tests.
    Object::RegisterDestroyedCallback(nullptr);
    // Events run newest first: 3 before 1, each with kind 2, and nothing from the removed 2.
    EXPECT_EQ(gEvents, (std::vector<int>{32, 12}));
    EXPECT_EQ(gLastDestroyed, id);
    EXPECT_EQ(TestObject::s_Destroyed, destroyedBefore + 1);
    EXPECT_EQ(Object::IDToPointer(id), nullptr);
}

TEST_F(ObjectModel, NamedObjectKeepsItsName)
{
    TestObject* object = Create();
    // EXPECT_STREQ tells null from an empty string, so an unnamed object must return a real empty
    // string, also after its name is set to null.
    EXPECT_STREQ(object->GetName(), "");
    object->SetName("Rock");
    EXPECT_STREQ(object->GetName(), "Rock");
    object->SetName(nullptr);
    EXPECT_STREQ(object->GetName(), "");
}
} // namespace
