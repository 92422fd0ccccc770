/*
 * Checks how messages get their identifiers and how they reach component handlers. Identifiers are
 * tested against the handler table directly; delivery is tested by sending to game objects with
 * recording components and reading the log. The two recording classes show inheritance, since the
 * child takes over some handlers and replaces others. The last tests cover the notice sent when a
 * component is removed and a broadcast whose receivers destroy each other.
 */
#include "Runtime/BaseClasses/MessageHandler.h"

#include <gtest/gtest.h>

#include <cstring>

#include "Tests/Runtime/BaseClasses/GameObjectTestFixture.h"

namespace
{
using Log = std::vector<std::string>;

TEST_F(GameObjectFixture, MessageIdentifiersFollowByteWiseNameOrder)
{
    MessageHandler& handler = MessageHandler::Get();
    // Valid identifiers run from 0 to 69, so the -1 and 70 tried below lie just outside.
    EXPECT_EQ(handler.GetMessageCount(), 70);
    // This message has no place in the numbered table, and a lookup by its name gives -1 as well.
    EXPECT_EQ(kOnDestroyedComponent.messageID, -1);
    EXPECT_EQ(handler.MessageNameToID("OnDestroyedComponent"), -1);
    EXPECT_EQ(kForceRecreateCollider.messageID, 0);
    // Each name must sort strictly after the one before it, which also rules out duplicates.
    for (int id = 1; id < handler.GetMessageCount(); ++id)
        EXPECT_LT(std::strcmp(handler.MessageIDToName(id - 1), handler.MessageIDToName(id)), 0);
    EXPECT_EQ(handler.MessageNameToID("OnTriggerEnter"), kOnTriggerEnter.messageID);
    EXPECT_EQ(handler.MessageIDToParameterType(kOnTriggerEnter.messageID), &ZeltaTypes::Collider);
    EXPECT_STREQ(handler.MessageIDToMessageIdentifier(kOnPlayerConnected.messageID)->scriptParameterName,
                 "NetworkPlayer");
    EXPECT_EQ(handler.MessageIDToName(-1), nullptr);
    EXPECT_EQ(handler.MessageIDToName(70), nullptr);
}

TEST_F(GameObjectFixture, HandlersAreInheritedAndOverridden)
{
    GameObject* gameObject = Make("M");
    Record(*gameObject);
    Record(*gameObject, "c", kClassRecordingChild);
    TakeLog();
    MessageData data;
    EXPECT_TRUE(gameObject->SendMessageAny(kOnLayersChanged, data));
    EXPECT_TRUE(gameObject->SendMessageAny(kOnBecameVisible, data));
    // With no handler on either component the send returns false and adds nothing to the log.
    EXPECT_FALSE(gameObject->SendMessageAny(kOnApplicationQuit, data));
    // The child inherits the Layers handler but has its own for Visible, hence "ChildVisible:Mc".
    EXPECT_EQ(TakeLog(), (Log{"Layers:M", "Layers:Mc", "Visible:M", "ChildVisible:Mc"}));
    EXPECT_TRUE(gameObject->WillHandleMessage(kOnBecameVisible));
    EXPECT_FALSE(gameObject->WillHandleMessage(kOnApplicationQuit));
}

TEST_F(GameObjectFixture, HandlerWithTheWrongParameterTypeIsReportedOnceAndNeverCalled)
{
    // Fetched before this test creates any object, so the report cannot come from sending a
    // message.
    const std::string& log = ResolveCallbacksLog();
    const std::string expected =
        "The message: OnTransformChanged in the class with type index: " +
        std::to_string(RecordingComponent::s_Type.GetRuntimeTypeIndex()) +
        " uses a parameter type that is different from the message's parameter type: float "
        "!= int.";
    EXPECT_NE(log.find(expected), std::string::npos) << log;
    // Searches on from the end of the first report: the child class, which inherits handlers, must
    // not cause a second one.
    EXPECT_EQ(log.find("OnTransformChanged", log.find(expected) + expected.size()), std::string::npos);

    GameObject* gameObject = Make("P");
    Record(*gameObject);
    Record(*gameObject, "c", kClassRecordingChild);
    TakeLog();
    MessageData data;
    // An int is what the message itself expects, as the next check confirms. The send below
    // therefore fails because of the handler's float parameter and not because of the data.
    data.SetInt(&ZeltaTypes::NonClassInt, 1);
    EXPECT_TRUE(CheckMessageDataType(kOnTransformChanged.messageID, data));
    EXPECT_FALSE(CheckMessageDataType(kOnJointBreak.messageID, data));
    EXPECT_FALSE(gameObject->SendMessageAny(kOnTransformChanged, data));
    EXPECT_TRUE(TakeLog().empty());
}

TEST_F(GameObjectFixture, RemovingAComponentTellsTheOthers)
{
    GameObject* gameObject = Make("D");
    Record(*gameObject);
    RecordingComponent* child = Record(*gameObject, "c", kClassRecordingChild);
    TakeLog();
    EXPECT_TRUE(DestroyObjectHighLevel(child));
    const Log log = TakeLog();
    // The remaining component hears of the removal once; the removed one is not told about itself.
    EXPECT_EQ(std::count(log.begin(), log.end(), "Removed:D"), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "Removed:Dc"), 0);
}

TEST_F(GameObjectFixture, SendMessageToEveryoneSkipsInactiveAndDestroyedObjects)
{
    GameObject* first = Make("One");
    GameObject* second = Make("Two");
    GameObject* inactive = Make("Off");
    for (GameObject* gameObject : {first, second, inactive})
        Record(*gameObject);
    inactive->Deactivate();
    TakeLog();
    // Whichever is visited first destroys the other: that one is skipped, not dereferenced.
    RecordingComponent::s_Hook = [&](RecordingComponent& component, const std::string& event)
    {
        if (event != "Visible")
            return;
        // Works for either visiting order, as the test does not rely on which object comes first.
        GameObject* other = &component.GetGameObject() == first ? second : first;
        if (Object::IDToPointer(other->GetInstanceID()) != nullptr)
            DestroyObjectHighLevel(other);
    };
    MessageData data;
    SendMessageToEveryone(kOnBecameVisible, data);
    const Log log = TakeLog();
    // The sum is 1 whichever object was visited first: that one logs, and the other is gone before
    // its turn.
    EXPECT_EQ(std::count(log.begin(), log.end(), "Visible:One") +
                  std::count(log.begin(), log.end(), "Visible:Two"),
              1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "Visible:Off"), 0);
}
} // namespace
