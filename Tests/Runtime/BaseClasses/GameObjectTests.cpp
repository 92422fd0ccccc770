/*
 * Drives game object trees through activation, destruction, layer and tag changes and component
 * list repair, and judges most results by the log that recording components write from their
 * callbacks. The tree fixture builds a chain of three objects with one recording component each.
 * Tests typically empty the log with TakeLog, act, then compare the entries or count them. Several
 * set s_Hook, which runs test code inside a callback, so the engine meets changes in the middle of
 * its own walk. Instance ids are saved before a destruction, because afterwards only a lookup by
 * id can tell whether an object is gone.
 */
#include "Runtime/BaseClasses/GameObject.h"

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/GameObjectManager.h"
#include "Tests/Runtime/BaseClasses/GameObjectTestFixture.h"

namespace
{
using Log = std::vector<std::string>;

// A is the root, B its child and C its grandchild, so each test has an object with nothing above
// it, one in the middle and one with nothing below.
class GameObjectTree : public GameObjectFixture
{
protected:
    // The base set-up has to run first: it empties the log and installs the hierarchy callbacks
    // before Make sets parents. Parents are made before children, so the base teardown, which goes
    // through the ids backwards, reaches C before B and B before A.
    void SetUp() override
    {
        GameObjectFixture::SetUp();
        m_A = Make("A");
        m_B = Make("B", m_A);
        m_C = Make("C", m_B);
        // Components are added once the chain is complete, which makes the set-up entries read A,
        // B, C.
        for (GameObject* gameObject : {m_A, m_B, m_C})
            Record(*gameObject);
    }
    // These pointers are not reset when a test destroys the objects, so they must not be followed
    // after that. Teardown looks objects up by id instead.
    GameObject* m_A = nullptr;
    GameObject* m_B = nullptr;
    GameObject* m_C = nullptr;
};

TEST_F(GameObjectTree, ActivationAndDeactivationOrder)
{
    // An entry is the event, a colon, the game object's name and the component's tag, which is
    // empty here. The number belongs to the event: these tests expect Deactivate0 for plain
    // deactivation, 1 when a component is destroyed alone and 2 when its game object is destroyed.
    EXPECT_EQ(TakeLog(), (Log{"Awake8:A", "Add:A", "Awake8:B", "Add:B", "Awake8:C", "Add:C"}));
    m_A->Deactivate();
    // Children are notified before their parents' components.
    EXPECT_EQ(TakeLog(),
              (Log{"Deactivate0:C", "Remove:C", "Deactivate0:B", "Remove:B", "Deactivate0:A", "Remove:A"}));
    // Being active depends on the parents, while the self-active flag is the object's own. C keeps
    // its flag while A is off, which is why activating A brings C back without touching C.
    EXPECT_FALSE(m_C->IsActive());
    EXPECT_TRUE(m_C->IsSelfActive());
    EXPECT_FALSE(GameObjectManager::Get().Contains(*m_B));
    m_A->Activate();
    // Activation also runs from the deepest child up, unlike the set-up log, where components were
    // added to objects that were already active.
    EXPECT_EQ(TakeLog(), (Log{"Awake8:C", "Add:C", "Awake8:B", "Add:B", "Awake8:A", "Add:A"}));
    EXPECT_TRUE(m_C->IsActive());
    // Switching off B takes C with it. The later deactivation of A therefore logs A alone, since B
    // and C have already left and must not be told twice.
    m_B->SetSelfActive(false);
    EXPECT_EQ(TakeLog(), (Log{"Deactivate0:C", "Remove:C", "Deactivate0:B", "Remove:B"}));
    m_A->Deactivate();
    EXPECT_EQ(TakeLog(), (Log{"Deactivate0:A", "Remove:A"}));
}

// Fault mended: a refused activation also left active-self switched on.
TEST_F(GameObjectTree, ActivatingFromADeactivationCallbackIsRefused)
{
    TakeLog();
    RecordingComponent::s_Hook = [&](RecordingComponent& component, const std::string& event)
    {
        // Asks for activation while A's own deactivation is still running. The event and object
        // are both checked because B and C pass through the same hook.
        if (event == "Deactivate0" && &component.GetGameObject() == m_A)
            m_A->Activate();
    };
    LogCapture log;
    m_A->Deactivate();
    // The first Count ends the capture, so it has to come after the action under test.
    EXPECT_EQ(log.Count("GameObject is already being activated or deactivated."), 1u);
    EXPECT_FALSE(m_A->IsSelfActive());
    EXPECT_FALSE(m_A->IsActive());
}

TEST_F(GameObjectTree, DestroyingTheRootDestroysTheWholeTreeInOrder)
{
    TakeLog();
    // Taken now because the pointers are dead once the root is destroyed.
    const int32_t ids[] = {m_A->GetInstanceID(), m_B->GetInstanceID(), m_C->GetInstanceID()};
    EXPECT_TRUE(DestroyObjectHighLevel(m_A));
    // Destruction makes two passes: the whole tree is deactivated from the leaves up, and only
    // then does WillDestroy run from the root down. No component gets WillDestroy while another
    // part of the tree is still active.
    EXPECT_EQ(TakeLog(), (Log{"Deactivate2:C", "Remove:C", "Deactivate2:B", "Remove:B", "Deactivate2:A",
                              "Remove:A", "WillDestroy:A", "WillDestroy:B", "WillDestroy:C"}));
    for (int32_t id : ids)
        EXPECT_EQ(Object::IDToPointer(id), nullptr);
}

TEST_F(GameObjectTree, DestroyingFromInsideDestructionCallbacks)
{
    TakeLog();
    const int32_t rootID = m_A->GetInstanceID();
    // Goes up by one for each call that returns false. The hook matches once, so its three
    // attempts must give exactly 3, along with three log messages.
    int refusals = 0;
    RecordingComponent::s_Hook = [&](RecordingComponent& component, const std::string& event)
    {
        // B is the useful moment: C has already been deactivated, B is in progress and A is still
        // to come, yet all of them count as being destroyed.
        if (event == "Deactivate2" && &component.GetGameObject() == m_B)
        {
            // The root, the owner and the component itself: all already being destroyed.
            refusals += DestroyObjectHighLevel(Object::IDToPointer(rootID)) ? 0 : 1;
            refusals += DestroyObjectHighLevel(m_B) ? 0 : 1;
            refusals += DestroyObjectHighLevel(&component) ? 0 : 1;
            // Nor can anything be added or reactivated.
            EXPECT_EQ(AddComponent(*m_B, kClassRecordingComponent), nullptr);
            // C is inactive by now, so this would put an object that is about to be freed back
            // among the active ones.
            m_C->Activate();
        }
    };
    LogCapture log;
    EXPECT_TRUE(DestroyObjectHighLevel(m_A));
    EXPECT_EQ(refusals, 3);
    EXPECT_EQ(log.Count("Destroying object multiple times. Don't use DestroyImmediate on the same object in "
                        "OnDisable or OnDestroy."),
              3u);
    EXPECT_EQ(log.Count("Can't add component to object that is being destroyed."), 1u);
    EXPECT_EQ(log.Count("GameObjects can not be made active when they are being destroyed."), 1u);
    EXPECT_EQ(Object::IDToPointer(rootID), nullptr);
}

// Hide flag 64 on one object of a hierarchy refuses that object alone: the rest is destroyed, and a
// component that survives its game object is left without one instead of pointing at freed memory.
TEST_F(GameObjectTree, ProtectedComponentSurvivesItsHierarchy)
{
    TakeLog();
    // Index 0 is the recording component, the only one on C. The refusal message below names it
    // "C", after its game object.
    Zelta::Component* kept = m_C->GetComponentPtrAtIndex(0);
    const int32_t keptID = kept->GetInstanceID();
    kept->SetHideFlags(kDontAllowDestruction);
    const int32_t ids[] = {m_A->GetInstanceID(), m_B->GetInstanceID(), m_C->GetInstanceID()};
    LogCapture log;
    EXPECT_TRUE(DestroyObjectHighLevel(m_A));
    EXPECT_EQ(log.Count("Destroying object \"C\" is not allowed at this time."), 1u);
    for (int32_t id : ids)
        EXPECT_EQ(Object::IDToPointer(id), nullptr);
    // Stops the test here if the component is gone, because the following lines read through the
    // pointer.
    ASSERT_EQ(Object::IDToPointer(keptID), kept);
    EXPECT_EQ(kept->GetGameObjectPtr(), nullptr);
    EXPECT_FALSE(kept->IsActive());
    // The flag has to be cleared before the component can be destroyed. The test does this itself,
    // as the fixture's teardown knows only the ids of game objects.
    kept->SetHideFlags(0);
    EXPECT_TRUE(DestroyObjectHighLevel(kept));
    EXPECT_EQ(Object::IDToPointer(keptID), nullptr);
}

// Fault mended: "stop if the component was destroyed by that call" looked at the freed pointer.
TEST_F(GameObjectTree, ComponentDestroyingItselfFromItsDeactivation)
{
    RecordingComponent* extra = Record(*m_A, "x", kClassRecordingChild);
    ASSERT_NE(extra, nullptr);
    const int32_t extraID = extra->GetInstanceID();
    TakeLog();
    bool once = false;
    RecordingComponent::s_Hook = [&](RecordingComponent& component, const std::string& event)
    {
        if (event == "Deactivate1" && !once)
        {
            // Set before the nested call, so that another Deactivate1 raised by it cannot recurse.
            once = true;
            EXPECT_TRUE(DestroyObjectHighLevel(&component));
        }
    };
    // The nested call has already finished the job, yet the outer one still reports success.
    EXPECT_TRUE(DestroyObjectHighLevel(extra));
    EXPECT_EQ(Object::IDToPointer(extraID), nullptr);
    EXPECT_EQ(m_A->GetComponentCount(), 1);
    const Log log = TakeLog();
    // Two destroy calls overlap, but each notification may appear once only: "Removed:A" from the
    // component that stays, "WillDestroy:Ax" from the one that goes.
    EXPECT_EQ(std::count(log.begin(), log.end(), "Removed:A"), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "WillDestroy:Ax"), 1);
}

// Fault mended: callbacks that add or remove components while the list is walked.
TEST_F(GameObjectTree, CallbacksMayChangeTheComponentListWhileItIsWalked)
{
    RecordingComponent* second = Record(*m_A, "2", kClassRecordingChild);
    ASSERT_NE(second, nullptr);
    RecordingComponent::s_Hook = [&](RecordingComponent& component, const std::string& event)
    {
        // The untagged component comes first in the list, so it destroys its neighbour before the
        // walk gets there. Clearing the pointer keeps a later Layers event from destroying it
        // again.
        if (event == "Layers" && component.m_Tag.empty() && second != nullptr)
        {
            EXPECT_TRUE(DestroyObjectHighLevel(second));
            second = nullptr;
        }
        // The slot for a RecordingChild is free by now, as the second component was destroyed
        // during SetLayer, so this add can succeed.
        if (event == "Deactivate0" && component.m_Tag.empty() && &component.GetGameObject() == m_A)
            Record(*m_A, "late", kClassRecordingChild);
    };
    m_A->SetLayer(3);
    EXPECT_EQ(m_A->GetComponentCount(), 1);
    TakeLog();
    m_A->Deactivate();
    const Log log = TakeLog();
    // A component added during the walk is still reached by that same walk, so it does not miss
    // the deactivation.
    EXPECT_NE(std::find(log.begin(), log.end(), "Deactivate0:Alate"), log.end());
    EXPECT_EQ(m_A->GetComponentCount(), 2);
}

// Fault mended: a message handler that destroyed its own game object made the delivery loop read the
// freed game object's component list (seen by AddressSanitizer).
TEST_F(GameObjectTree, MessageHandlerDestroyingItsGameObject)
{
    // Gives the delivery loop a second receiver that is still waiting when the first one destroys
    // the game object.
    ASSERT_NE(Record(*m_C, "2", kClassRecordingChild), nullptr);
    const int32_t id = m_C->GetInstanceID();
    RecordingComponent::s_Hook = [&](RecordingComponent& component, const std::string& event)
    {
        if (event == "Layers" && component.m_Tag.empty())
        {
            EXPECT_TRUE(DestroyObjectHighLevel(m_C));
        }
    };
    TakeLog();
    m_C->SetLayer(4);
    RecordingComponent::s_Hook = nullptr;
    EXPECT_EQ(Object::IDToPointer(id), nullptr);
    const Log log = TakeLog();
    EXPECT_EQ(std::count(log.begin(), log.end(), "Layers:C"), 1);
    // The second component died with its game object before its turn, so it must not have been
    // called.
    EXPECT_EQ(std::count(log.begin(), log.end(), "Layers:C2"), 0);
}

TEST_F(GameObjectTree, LayersAndTags)
{
    TakeLog();
    LogCapture log;
    // -1 and 32 lie just outside both ends of the range. Each refused call logs once and leaves
    // layer 0 in place; none sends a message, which is why the log further down holds only the
    // entry for 31.
    for (int layer : {-1, 32, 1000})
        m_A->SetLayer(layer);
    EXPECT_EQ(
        log.Count("A game object can only be in one layer. The layer needs to be in the range [0...31]"), 3u);
    EXPECT_EQ(m_A->GetLayer(), 0);
    m_A->SetLayer(31);
    EXPECT_EQ(m_A->GetLayer(), 31);
    EXPECT_EQ(TakeLog(), Log{"Layers:A"});

    EXPECT_EQ(FindGameObjectWithTag(6), nullptr);
    m_B->SetTag(6);
    EXPECT_EQ(FindGameObjectWithTag(6), m_B);
    // B is switched off through its parent, and that is enough to hide it from the tag search,
    // which finds active objects only.
    m_A->Deactivate();
    EXPECT_EQ(FindGameObjectWithTag(6), nullptr);
    m_A->Activate();
    EXPECT_EQ(FindGameObjectWithTag(6), m_B);
    // Tag 0 finds nothing, although C is active and still carries it.
    EXPECT_EQ(FindGameObjectWithTag(0), nullptr);

    // Fault mended: a tag number beyond what a game object stores was cut to another tag (65542
    // became 6, "Player").
    LogCapture tagLog;
    m_C->SetTag(65536 + 6);
    EXPECT_TRUE(tagLog.Contains("Tag 65542 is outside the range of tags a game object can carry"));
    EXPECT_EQ(m_C->GetTag(), 0u);
    EXPECT_EQ(FindGameObjectWithTag(6), m_B);
    // The largest value that fits in 16 bits is still accepted.
    m_C->SetTag(65535);
    EXPECT_EQ(m_C->GetTag(), 65535u);

    // Fault mended: objects joined the active list at its front, so a tag search found the latest
    // activated object instead of the earliest.
    GameObject* first = Make("First");
    GameObject* second = Make("Second");
    first->SetTag(7);
    second->SetTag(7);
    EXPECT_EQ(FindGameObjectWithTag(7), first);
    // Coming back places the object at the end of the active order: First, Second becomes Second,
    // First. With Second then switched off, First is found again.
    first->Deactivate();
    first->Activate();
    EXPECT_EQ(FindGameObjectWithTag(7), second);
    second->Deactivate();
    EXPECT_EQ(FindGameObjectWithTag(7), first);
}

TEST_F(GameObjectTree, ComponentsInChildren)
{
    // C becomes inactive along with B, so the search for active components finds only A's, while
    // the full search finds 3.
    m_B->Deactivate();
    ComponentList active;
    GetComponentsInChildren(*m_A, false, &RecordingComponent::s_Type, active);
    EXPECT_EQ(active.size(), 1u);
    ComponentList all;
    GetComponentsInChildren(*m_A, true, &RecordingComponent::s_Type, all);
    ASSERT_EQ(all.size(), 3u);
    // Parents are listed before their children, which puts C's component last.
    EXPECT_EQ(all[2]->GetGameObjectPtr(), m_C);
}

TEST_F(GameObjectFixture, TransformsCannotBeDestroyedAloneAndAreKeptUnique)
{
    GameObject* gameObject = Make("T");
    Record(*gameObject);
    Zelta::Component* transform = AddComponent(*gameObject, kClassTransform);
    ASSERT_NE(transform, nullptr);
    LogCapture log;
    EXPECT_FALSE(DestroyObjectHighLevel(transform));
    EXPECT_TRUE(
        log.Contains("Can't destroy Transform component of 'T'. If you want to destroy the game object, "
                     "please call 'Destroy' on the game object instead. Destroying the Transform component "
                     "is not allowed."));

    // A second transform as read from broken data.
    LogCapture repairLog;
    // Built and attached directly instead of through AddComponent, so that no rule for adding
    // stands in the way of the broken state.
    Object* extra = Object::Produce(&ZeltaTypes::Transform, 0, kMemBaseObject, kObjectCreateDefault);
    gameObject->AddComponentInternal(static_cast<Zelta::Component*>(extra));
    gameObject->CheckConsistency();
    EXPECT_TRUE(repairLog.Contains("GameObject has multiple Transform components! Merged into single one."));
    // Three entries shrink to the recording component and one transform. The earlier transform is
    // the one kept, so pointers to it stay valid.
    EXPECT_EQ(gameObject->GetComponentCount(), 2);
    EXPECT_EQ(gameObject->QueryComponentTransform(), transform);
    EXPECT_EQ(gameObject->CountDerivedComponents(&ZeltaTypes::Transform), 1);
}

TEST_F(GameObjectFixture, ConsistencyRepairOfTheComponentList)
{
    GameObject* gameObject = Make("R");
    Zelta::Component* transform = AddComponent(*gameObject, kClassTransform);
    RecordingComponent* component = Record(*gameObject);
    GameObject::Container& list = gameObject->GetComponentContainerInternal();
    // Enters the same component twice. With the foreign entry added below, the list grows from 2
    // entries to 4, and the repair has to bring it back to 2.
    list.push_back({component->GetRuntimeTypeIndex(), component});
    // Damaged data can name an object of another class where a component belongs.
    GameObject* notAComponent = Make("N");
    list.push_back({0, reinterpret_cast<Zelta::Component*>(static_cast<Object*>(notAComponent))});
    LogCapture log;
    gameObject->CheckConsistency();
    EXPECT_TRUE(log.Contains("Component could not be loaded when loading game object. Cleaning up!"));
    EXPECT_TRUE(
        log.Contains("Object GameObject (named 'R') has multiple entries of the same RecordingComponent "
                     "component. Removing it!"));
    EXPECT_EQ(gameObject->GetComponentCount(), 2);
    // The valid entries keep their order, so the transform is still first.
    EXPECT_EQ(gameObject->GetComponentPtrAtIndex(0), transform);
}
} // namespace
