/*
 * Drives the delayed call queue with a hand-set clock and checks which calls run, in what order,
 * and when their user data is cleaned up. Calls and cleanups append their tags to the global
 * gEvents, and a test takes that list after each step to compare it with the expected sequence.
 * The DelayedCalls tests use a manager of their own, while the DelayedDestruction tests go through
 * the shared manager that DestroyObjectDelayed uses. In both, time stands still until the test
 * changes the clock.
 */
#include "Runtime/BaseClasses/DelayedCallManager.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Tests/Runtime/BaseClasses/GameObjectTestFixture.h"

namespace
{
// A clock that moves when a test writes its fields, which makes due times exact. The three times
// are separate because the manager may start a delay from one of them and compare the due time
// with another.
class FakeClock : public DelayedCallClock
{
public:
    double GetCurTime() const override { return m_Cur; }
    double GetFixedTime() const override { return m_Fixed; }
    double GetDynamicTime() const override { return m_Dynamic; }
    int GetFrameCount() const override { return m_Frame; }
    void SetAll(double time) { m_Cur = m_Fixed = m_Dynamic = time; }

    double m_Cur = 0.0;
    double m_Fixed = 0.0;
    double m_Dynamic = 0.0;
    int m_Frame = 0;
};

// What the calls did, as "<tag>" per call and "~<tag>" per cleanup, in order.
std::vector<std::string> gEvents;
// Called with the tag of the call that is running; tests act from inside calls with it.
void (*gDuringCall)(const std::string& tag) = nullptr;

// The tag is logged before the hook runs, so whatever the hook causes appears after it in gEvents.
// The user data must be a non-null, null-terminated string.
CallObjectState RecordCall(Object*, void* userData)
{
    const std::string tag = static_cast<const char*>(userData);
    gEvents.push_back(tag);
    if (gDuringCall != nullptr)
        gDuringCall(tag);
    // Tags starting with "!" ask for their cleanup.
    return tag[0] == '!' ? kCallObjectStateCleanupUserData : kCallObjectStateKeepUserData;
}
// Behaves like RecordCall but has a different address, which lets the tests check that records are
// told apart by function.
CallObjectState OtherCall(Object* object, void* userData)
{
    return RecordCall(object, userData);
}
void RecordCleanup(void* userData)
{
    gEvents.push_back(std::string("~") + static_cast<const char*>(userData));
}
// Compares the texts and not the pointers, so a match does not depend on two equal literals
// sharing an address.
bool SameText(void* recordUserData, void* matchUserData)
{
    return std::string(static_cast<const char*>(recordUserData)) == static_cast<const char*>(matchUserData);
}
// User data is passed as a plain void pointer, so the const has to go. The text must never be
// written to, and as the tests pass literals, the cleanup has nothing to free.
void* Tag(const char* text)
{
    return const_cast<char*>(text);
}

// Gives each test a fresh manager on the fake clock and one target object. Queue adds a record for
// that target with cleanup logging, and Take returns the events since the previous Take.
class DelayedCalls : public GameObjectFixture
{
protected:
    void SetUp() override
    {
        GameObjectFixture::SetUp();
        // The event list and the hook are globals, so leftovers from an earlier test would
        // otherwise leak into this one.
        gEvents.clear();
        gDuringCall = nullptr;
        s_Manager = CreateObjectFromCode<DelayedCallManager>();
        s_Manager->SetClock(&m_Clock);
        m_Target = CreateObjectFromCode<TestObject>();
        // Kept separately because a test may destroy the target. TearDown then looks the
        // identifier up instead of touching a pointer that may be dangling.
        m_TargetID = m_Target->GetInstanceID();
    }
    void TearDown() override
    {
        gDuringCall = nullptr;
        // The manager was given a pointer to m_Clock, so it is destroyed here, while the fixture
        // and its clock still exist.
        DestroySingleObject(s_Manager);
        if (Object* target = Object::IDToPointer(m_TargetID))
            DestroySingleObject(target);
        GameObjectFixture::TearDown();
    }
    void Queue(const char* tag, float delay, int mode = kDelayedCallFrame, float repeatRate = 0.0f,
               Object* object = nullptr)
    {
        s_Manager->CallDelayed(RecordCall, object != nullptr ? object : m_Target, delay, Tag(tag), repeatRate,
                               RecordCleanup, mode);
    }
    std::vector<std::string> Take()
    {
        std::vector<std::string> events;
        // Swapping empties the global list, so the next check sees new events alone.
        events.swap(gEvents);
        return events;
    }

    // Static because the gDuringCall hooks are plain function pointers: a lambda converted to one
    // cannot capture the fixture.
    static inline DelayedCallManager* s_Manager = nullptr;
    FakeClock m_Clock;
    TestObject* m_Target = nullptr;
    int32_t m_TargetID = 0;
};

using Events = std::vector<std::string>;

TEST_F(DelayedCalls, DueCallsRunInTimeThenInsertionOrderForTheirModesOnly)
{
    Queue("late", 2.0f);
    Queue("first", 1.0f);
    Queue("second", 1.0f);
    // Due at once, yet it must sit through three frame updates, because its mode does not match
    // theirs. It runs at the first fixed-step update.
    Queue("fixed", 0.0f, kDelayedCallFixedStep);
    m_Clock.SetAll(0.5);
    s_Manager->Update(kDelayedCallFrame);
    EXPECT_EQ(Take(), Events{});
    m_Clock.SetAll(1.0);
    s_Manager->Update(kDelayedCallFrame);
    EXPECT_EQ(Take(), (Events{"first", "second"}));
    m_Clock.SetAll(5.0);
    s_Manager->Update(kDelayedCallFrame);
    EXPECT_EQ(Take(), Events{"late"});
    s_Manager->Update(kDelayedCallFixedStep);
    EXPECT_EQ(Take(), Events{"fixed"});
    EXPECT_EQ(s_Manager->GetQueuedCallCount(), 0u);
}

// A NaN delay never comes due and leaves the order of the other records intact.
TEST_F(DelayedCalls, NaNDelayWaitsForeverWithoutBreakingTheOrder)
{
    Queue("b", 2.0f);
    // Comparisons with NaN are false, so a record sorted by its raw due time could end up anywhere
    // and upset its neighbours. It is queued between the others to provoke that.
    Queue("nan", std::numeric_limits<float>::quiet_NaN());
    Queue("a", 1.0f);
    Queue("c", 3.0f);
    m_Clock.SetAll(1.5);
    s_Manager->Update(kDelayedCallFrame);
    EXPECT_EQ(Take(), Events{"a"});
    m_Clock.SetAll(1.0e30);
    s_Manager->Update(kDelayedCallFrame);
    EXPECT_EQ(Take(), (Events{"b", "c"}));
    // The one record left is the NaN call, still waiting after a time of 1.0e30.
    EXPECT_EQ(s_Manager->GetQueuedCallCount(), 1u);
}

// The due time starts from the fixed clock (bit 1), the smaller of that and the dynamic clock
// (bit 2 as well), or the active clock (neither bit).
TEST_F(DelayedCalls, DueTimeStartsFromTheClockTheModeNames)
{
    struct Case
    {
        int mode;
        double fixed, dynamic, cur;
        double due;
    };
    // With a delay of 1, the fourth case starts from the smaller of 25 and 20, so it is due at 21.
    // The third has 10 as the smaller value and is due at 11.
    const Case cases[] = {
        {kDelayedCallFixedStep, 10.0, 20.0, 30.0, 11.0},
        {kDelayedCallFrame, 10.0, 20.0, 30.0, 21.0},
        {kDelayedCallFixedStep | kDelayedCallFrame, 10.0, 20.0, 30.0, 11.0},
        {kDelayedCallFixedStep | kDelayedCallFrame, 25.0, 20.0, 30.0, 21.0},
        {kDelayedCallStartup, 10.0, 20.0, 30.0, 31.0},
    };
    for (const Case& c : cases)
    {
        m_Clock.m_Fixed = c.fixed;
        m_Clock.m_Dynamic = c.dynamic;
        m_Clock.m_Cur = c.cur;
        Queue("due", 1.0f, c.mode);
        // Only the active clock is moved here, because it decides whether a call is due whatever
        // clock the delay started from. For the first case it goes back from 30 to 10.99, where
        // nothing may run, and then to 11, where the call must.
        m_Clock.m_Cur = c.due - 0.01;
        s_Manager->Update(c.mode);
        EXPECT_EQ(Take(), Events{}) << "mode " << c.mode;
        m_Clock.m_Cur = c.due;
        s_Manager->Update(c.mode);
        EXPECT_EQ(Take(), Events{"due"}) << "mode " << c.mode;
    }
}

// A call queued during Update never runs in that same pass, and a call may cancel the record the
// walk would visit next.
TEST_F(DelayedCalls, CallsQueuedOrCancelledDuringUpdate)
{
    TestObject* other = CreateObjectFromCode<TestObject>();
    // A static can be used in the hook without being captured, which keeps the lambda convertible
    // to a function pointer.
    static Object* s_Other;
    s_Other = other;
    Queue("queues", 0.0f);
    Queue("cancelled", 0.0f, kDelayedCallFrame, 0.0f, other);
    gDuringCall = [](const std::string& tag)
    {
        if (tag != "queues")
            return;
        // Queued with a null cleanup, so no "~queued" event can follow later.
        s_Manager->CallDelayed(RecordCall, s_Other, 0.0f, Tag("queued"), 0.0f, nullptr, kDelayedCallFrame);
        s_Manager->CancelCallDelayed(s_Other, RecordCall, SameText, Tag("cancelled"));
    };
    s_Manager->Update(kDelayedCallFrame);
    // "queues" runs first and cancels its neighbour from inside the walk, so that record leaves
    // with its cleanup and without running. The new record is already due but has to wait.
    EXPECT_EQ(Take(), (Events{"queues", "~cancelled"}));
    // The clock has not moved since the first pass, so it was the pass and not the time that held
    // the new call back.
    s_Manager->Update(kDelayedCallFrame);
    EXPECT_EQ(Take(), Events{"queued"});
    DestroySingleObject(other);
}

TEST_F(DelayedCalls, NotThisFrameWaitsForTheNextFrame)
{
    m_Clock.m_Frame = 7;
    Queue("next", 0.0f, kDelayedCallFrame | kDelayedCallNotThisFrame);
    // The delay of 0 has already passed, but the frame count is still the 7 it was queued in.
    // Moving to frame 8, with the time unchanged, releases the call.
    s_Manager->Update(kDelayedCallFrame);
    EXPECT_EQ(Take(), Events{});
    m_Clock.m_Frame = 8;
    s_Manager->Update(kDelayedCallFrame);
    EXPECT_EQ(Take(), Events{"next"});
}

// A repeating call runs once per pass even when it is behind, keeps its user data, and stops when
// cancelled; one-shot calls clean up only when they ask for it.
TEST_F(DelayedCalls, RepeatingAndOneShotCleanup)
{
    Queue("tick", 0.0f, kDelayedCallFrame, 1.0f);
    Queue("keep", 0.0f);
    Queue("!drop", 0.0f);
    m_Clock.SetAll(0.0);
    s_Manager->Update(kDelayedCallFrame);
    EXPECT_EQ(Take(), (Events{"tick", "keep", "!drop", "~!drop"}));
    // Nothing runs at an unchanged time: the one-shot calls have left the queue and "tick" is next
    // due at 1.
    s_Manager->Update(kDelayedCallFrame);
    EXPECT_EQ(Take(), Events{});
    // Far behind at 10, "tick" runs once in each of the two updates. The next due time therefore
    // advances by the repeat rate and does not restart from the current time, or the second update
    // would find nothing.
    m_Clock.SetAll(10.0);
    s_Manager->Update(kDelayedCallFrame);
    s_Manager->Update(kDelayedCallFrame);
    EXPECT_EQ(Take(), (Events{"tick", "tick"}));
    EXPECT_TRUE(s_Manager->HasDelayedCall(m_Target, RecordCall));
    EXPECT_TRUE(s_Manager->HasDelayedCall(m_Target, RecordCall, SameText, Tag("tick")));
    // "keep" has run and left the queue, so the same function and object no longer match once its
    // text is asked for.
    EXPECT_FALSE(s_Manager->HasDelayedCall(m_Target, RecordCall, SameText, Tag("keep")));
    s_Manager->CancelCallDelayed(m_Target, RecordCall);
    EXPECT_EQ(Take(), Events{"~tick"});
    EXPECT_FALSE(s_Manager->HasDelayedCall(m_Target, RecordCall));
}

TEST_F(DelayedCalls, CancellationsAndVanishedObjects)
{
    s_Manager->CallDelayed(RecordCall, m_Target, 0.0f, Tag("a"), 0.0f, RecordCleanup, kDelayedCallFrame);
    s_Manager->CallDelayed(OtherCall, m_Target, 0.0f, Tag("b"), 0.0f, RecordCleanup, kDelayedCallFrame);
    // One call removes the records of both functions for the object, running their cleanups in
    // queue order.
    s_Manager->CancelCallDelayed2(m_Target, RecordCall, OtherCall);
    EXPECT_EQ(Take(), (Events{"~a", "~b"}));

    Queue("c", 0.0f);
    s_Manager->CallDelayed(OtherCall, m_Target, 0.0f, Tag("d"), 0.0f, RecordCleanup, kDelayedCallFrame);
    // Matches on the object alone, so the records go whichever function they name.
    s_Manager->CancelAllCallDelayed(m_Target);
    EXPECT_EQ(Take(), (Events{"~c", "~d"}));

    // The call runs only while its object exists; otherwise the record goes with its cleanup.
    Queue("gone", 0.0f);
    DestroySingleObject(m_Target);
    s_Manager->Update(kDelayedCallFrame);
    EXPECT_EQ(Take(), Events{"~gone"});
    EXPECT_EQ(s_Manager->GetQueuedCallCount(), 0u);
}

TEST_F(DelayedCalls, ClearAllRunsRunOnClearCallsOnceAndEveryCleanup)
{
    Queue("plain", 100.0f);
    Queue("onClear", 100.0f, kDelayedCallFrame | kDelayedCallRunOnClear);
    TestObject* doomed = CreateObjectFromCode<TestObject>();
    Queue("onClearGone", 100.0f, kDelayedCallFrame | kDelayedCallRunOnClear, 0.0f, doomed);
    DestroySingleObject(doomed);
    s_Manager->ClearAll();
    // None of the calls is due, since the delay is 100 and the clock stays at 0. "plain" is just
    // cleaned up, while "onClear" runs first and is cleaned up even though its call asked to keep
    // the data. "onClearGone" cannot run without its object, so only its cleanup is left.
    EXPECT_EQ(Take(), (Events{"~plain", "onClear", "~onClear", "~onClearGone"}));
    EXPECT_EQ(s_Manager->GetQueuedCallCount(), 0u);
}

// Destroying the manager drops what is queued, running the cleanups, and empties its slot.
TEST_F(DelayedCalls, DestroyedManagerCleansUpAndLeavesTheManagerTable)
{
    DelayedCallManager* manager = CreateObjectFromCode<DelayedCallManager>();
    SetManagerPtrInContext(ManagerContext::kDelayedCallManager, manager);
    manager->CallDelayed(RecordCall, m_Target, 1.0f, Tag("queued"), 0.0f, RecordCleanup, kDelayedCallFrame);
    DestroySingleObject(manager);
    EXPECT_EQ(Take(), Events{"~queued"});
    // The slot must be null again, or later lookups would return a pointer to the destroyed
    // manager.
    EXPECT_EQ(GetManagerFromContext(ManagerContext::kDelayedCallManager), nullptr);
}

class DelayedDestruction : public GameObjectFixture
{
protected:
    void SetUp() override
    {
        GameObjectFixture::SetUp();
        // Has to be read before the first GetDelayedCallManager() call, which creates a manager if
        // there is none. TearDown compares against it to tell whether the manager was made here.
        m_ManagerBefore = GetManagerFromContext(ManagerContext::kDelayedCallManager);
        GetDelayedCallManager().SetClock(&m_Clock);
    }
    void TearDown() override
    {
        // Pending destructions are carried out first, and then the clock is detached, because the
        // shared manager can outlive the fixture that owns m_Clock.
        GetDelayedCallManager().ClearAll();
        GetDelayedCallManager().SetClock(nullptr);
        // The manager made on first use here goes again, so that no later test finds it.
        if (&GetDelayedCallManager() != m_ManagerBefore)
            DestroySingleObject(&GetDelayedCallManager());
        GameObjectFixture::TearDown();
    }
    FakeClock m_Clock;
    Object* m_ManagerBefore = nullptr;
};

TEST_F(DelayedDestruction, DestroysAfterTheDelayThroughTheManager)
{
    GameObject* gameObject = Make("Later");
    RecordingComponent* component = Record(*gameObject);
    const int32_t id = gameObject->GetInstanceID();
    ASSERT_TRUE(DestroyObjectDelayed(gameObject, 2.0f));
    // With a delay above 0 the behaviours keep running until the destruction itself happens.
    EXPECT_TRUE(component->GetEnabled());
    m_Clock.SetAll(1.0);
    GetDelayedCallManager().Update(kDelayedCallFrame);
    EXPECT_NE(Object::IDToPointer(id), nullptr);
    m_Clock.SetAll(2.0);
    GetDelayedCallManager().Update(kDelayedCallFrame);
    EXPECT_EQ(Object::IDToPointer(id), nullptr);
}

// A delay of 0 stops the behaviours of the object and its direct children in the same frame.
TEST_F(DelayedDestruction, ImmediateDelayDisablesBehavioursAndClearingStillDestroys)
{
    GameObject* parent = Make("Parent");
    GameObject* child = Make("Child", parent);
    RecordingComponent* own = Record(*parent);
    RecordingComponent* childs = Record(*child);
    ASSERT_TRUE(DestroyObjectDelayed(parent, 0.0f));
    EXPECT_FALSE(own->GetEnabled());
    EXPECT_FALSE(childs->GetEnabled());
    const int32_t id = parent->GetInstanceID();
    // Stopping the behaviours is immediate, but the object itself stays registered until the queue
    // is processed.
    EXPECT_NE(Object::IDToPointer(id), nullptr);
    // Clearing the queue (scene unload, shut-down) still carries the destruction out.
    GetDelayedCallManager().ClearAll();
    EXPECT_EQ(Object::IDToPointer(id), nullptr);
    // A null object is refused with false.
    EXPECT_FALSE(DestroyObjectDelayed(nullptr, 1.0f));
}
} // namespace
