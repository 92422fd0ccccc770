/*
 * Tests the TV host layer from both ends: TVHostControl functions decide what the host offers and
 * inject input, while the GPlayer interfaces and SDL_PollEvent are called as the player would call
 * them. An injected event is checked against the enabled kinds, goes onto the SDL queue and is
 * read back from there. Sensor events also carry two host buffers, which the player gives back
 * through GP_FreeUserEvent. Host state and queue are shared by all tests, so the fixture drains
 * the one and resets the other before and after each test. A kind must be available before it can
 * be enabled.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Platform/SDL/SDLEvents.h"
#include "Platform/TVHost/GPEventManager.h"
#include "Platform/TVHost/GPGestureRecognition.h"
#include "Platform/TVHost/GPOpenAPI.h"
#include "Platform/TVHost/GPlayerPlatform.h"
#include "Platform/TVHost/TVHostControl.h"

using GPlayerEventManager::IGPEventManager;

namespace
{
// Discards whatever is queued without freeing the buffers that sensor events point to. Those stay
// outstanding until TVHostControl_Reset takes them back.
void DrainQueue()
{
    SDL_Event event;
    while (SDL_PollEvent(&event) == 1)
    {
    }
}

std::vector<std::string> Calls()
{
    std::vector<std::string> calls;
    char text[128];
    for (int i = 0; i < TVHostControl_GetCallCount(); ++i)
    {
        // GetCall returns false when the text does not fit, so an entry too long for the buffer
        // shows up as a failure here.
        EXPECT_TRUE(TVHostControl_GetCall(i, text, sizeof(text)));
        calls.emplace_back(text);
    }
    return calls;
}

TVHostBufferStats Stats()
{
    TVHostBufferStats stats = {};
    TVHostControl_GetBufferStats(&stats);
    return stats;
}

class TVHostTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Drained before the reset, because a queued sensor event points to buffers that the reset
        // reclaims.
        DrainQueue();
        TVHostControl_Reset();
    }
    void TearDown() override
    {
        // One test sets the sensor type to ignored. Enabling the types again here restores them
        // even if that test stops at an assertion halfway.
        for (int type : {SDL_HOSTTWOHANDEVENT, SDL_HOSTRAWTOUCHEVENT, SDL_HOSTSENSOREVENT})
            SDL_EventState(static_cast<uint8_t>(type), SDL_ENABLE);
        DrainQueue();
        TVHostControl_Reset();
    }

    // Replaces the set of available kinds with this one and enables each of them. It does not call
    // GP_Start, which touch through kind 3 would still need. A failed ASSERT leaves only this
    // helper, not the test that called it.
    void EnableAll(std::initializer_list<int> kinds)
    {
        std::vector<int> list(kinds);
        TVHostControl_SetAvailableKinds(list.data(), static_cast<int>(list.size()));
        IGPEventManager* manager = IGPEventManager::GP_GetInstance();
        ASSERT_NE(manager, nullptr);
        for (int kind : kinds)
            ASSERT_TRUE(manager->GP_EnableEvent(kind));
    }
};
} // namespace

TEST_F(TVHostTest, RecordsEveryHostCallInOrder)
{
    TVHostControl_SetPlatformVersion(1234);
    EXPECT_EQ(Get_GPlayer_Platform_Version(), 1234u);
    Set_USE_GP_Pfm_VER(1001);
    IGPEventManager* manager = IGPEventManager::GP_GetInstance();
    ASSERT_NE(manager, nullptr);
    // After a reset kind 7 is available and kind 8 is not.
    EXPECT_TRUE(manager->GP_QueryEvent(7));
    EXPECT_FALSE(manager->GP_QueryEvent(8));
    EXPECT_TRUE(manager->GP_EnableEvent(3));
    // Accepted because kind 3 was enabled just before.
    EXPECT_TRUE(manager->GP_Start());
    EXPECT_TRUE(manager->GP_DisableEvent(3));
    auto* gesture = GPlayerGestureRecognition::IGPGestureRecognition::GetInstance();
    EXPECT_EQ(gesture->GetState(), 0);
    GPlayerGestureRecognition::IGPGestureRecognition::ReleaseInstance();
    auto* api = GPlayerOpenAPI::IGPOpenAPI::GetInstance();
    api->GetServerType();

    // An entry holds the name and the argument but not the result, so the refused query for 8
    // looks just like the granted one for 7. The TVHostControl calls made above leave no entry.
    const std::vector<std::string> expected = {"Get_GPlayer_Platform_Version",
                                               "Set_USE_GP_Pfm_VER 1001",
                                               "GP_GetInstance",
                                               "GP_QueryEvent 7",
                                               "GP_QueryEvent 8",
                                               "GP_EnableEvent 3",
                                               "GP_Start",
                                               "GP_DisableEvent 3",
                                               "Gesture.GetInstance",
                                               "Gesture.GetState",
                                               "Gesture.ReleaseInstance",
                                               "OpenAPI.GetInstance",
                                               "OpenAPI.GetServerType"};
    EXPECT_EQ(Calls(), expected);
    EXPECT_EQ(TVHostControl_GetAnnouncedVersion(), 1001u);
    EXPECT_EQ(TVHostControl_GetGestureInstancesHeld(), 0);

    // Four bytes cannot hold the first entry, and the call must refuse instead of cutting the text
    // short.
    char tooSmall[4];
    EXPECT_FALSE(TVHostControl_GetCall(0, tooSmall, sizeof(tooSmall)));
    EXPECT_FALSE(TVHostControl_GetCall(-1, tooSmall, sizeof(tooSmall)));
    TVHostControl_ClearCallLog();
    EXPECT_EQ(TVHostControl_GetCallCount(), 0);
}

TEST_F(TVHostTest, KindsFollowAvailabilityAndTouchNeedsStartAfterEachEnabling)
{
    // 99 and -1 are offered on purpose: putting a number in the list does not make it a kind, and
    // the queries below must still refuse both.
    const int kinds[] = {3, 8, 9, 99, -1};
    TVHostControl_SetAvailableKinds(kinds, 5);
    IGPEventManager* manager = IGPEventManager::GP_GetInstance();
    for (int kind : {3, 8, 9})
        EXPECT_TRUE(manager->GP_QueryEvent(kind)) << kind;
    // Kind 7 was available after the reset and is refused now, which shows that the list replaces
    // the default set. 31 and 32 lie on either side of the width of a 32-bit mask.
    for (int kind : {6, 7, 99, -1, 31, 32})
        EXPECT_FALSE(manager->GP_QueryEvent(kind)) << kind;

    // A kind that is not available cannot be enabled, and the refused call must not leave it
    // marked as enabled.
    EXPECT_FALSE(manager->GP_EnableEvent(7));
    EXPECT_FALSE(TVHostControl_IsKindEnabled(7));
    EXPECT_FALSE(manager->GP_Start()) << "start without kind 3 enabled";

    ASSERT_TRUE(manager->GP_EnableEvent(3));
    // The 3 passed here is the touch state, which the player sees as rawTouch.state, not the event
    // kind.
    EXPECT_EQ(TVHostControl_InjectTouchPad(3, 10, 20), kTVHostInjectNotEnabled) << "not started yet";
    ASSERT_TRUE(manager->GP_Start());
    EXPECT_EQ(TVHostControl_InjectTouchPad(3, 10, 20), kTVHostInjectDelivered);
    // Enabling a kind that is already enabled succeeds, but it clears the started flag, so a
    // caller has to call GP_Start again afterwards.
    ASSERT_TRUE(manager->GP_EnableEvent(3));
    EXPECT_FALSE(TVHostControl_IsTouchStarted()) << "a new enabling needs a new start";
    EXPECT_TRUE(manager->GP_DisableEvent(3));
    EXPECT_FALSE(TVHostControl_IsKindEnabled(3));

    // With the manager marked absent GP_GetInstance returns null, so callers have to check the
    // pointer before using it.
    TVHostControl_SetEventManagerPresent(0);
    EXPECT_EQ(IGPEventManager::GP_GetInstance(), nullptr);
}

TEST_F(TVHostTest, EnabledHostEventsArriveAsSdlEventsWithTheirFields)
{
    EnableAll({6, 7, 8, 9});
    // Kind 3 is neither enabled nor started here, so the touch gets through on the kinds enabled
    // above and needs no GP_Start.
    ASSERT_EQ(TVHostControl_InjectTouchPad(2, 512, 1024), kTVHostInjectDelivered);
    const TVHostHand first = {1, 4, 1919, 1079};
    // The fields are valid, state, x and y. This hand is marked as not valid, yet its state of 2
    // must still arrive.
    const TVHostHand second = {0, 2, 5, 6};
    ASSERT_EQ(TVHostControl_InjectTwoHand(&first, &second), kTVHostInjectDelivered);
    ASSERT_EQ(TVHostControl_InjectSensor(2, 1.5f, -2.5f, 9.8f), kTVHostInjectDelivered);

    SDL_Event event;
    // The three events must come out in the order in which they were injected.
    ASSERT_EQ(SDL_PollEvent(&event), 1);
    EXPECT_EQ(event.type, SDL_HOSTRAWTOUCHEVENT);
    EXPECT_EQ(event.rawTouch.state, 2);
    EXPECT_EQ(event.rawTouch.x, 512);
    EXPECT_EQ(event.rawTouch.y, 1024);

    ASSERT_EQ(SDL_PollEvent(&event), 1);
    EXPECT_EQ(event.type, SDL_HOSTTWOHANDEVENT);
    EXPECT_EQ(event.twoHand.firstValid, 1);
    EXPECT_EQ(event.twoHand.firstState, 4);
    EXPECT_EQ(event.twoHand.firstX, 1919);
    EXPECT_EQ(event.twoHand.firstY, 1079);
    EXPECT_EQ(event.twoHand.secondValid, 0);
    EXPECT_EQ(event.twoHand.secondState, 2);

    ASSERT_EQ(SDL_PollEvent(&event), 1);
    EXPECT_EQ(event.type, SDL_HOSTSENSOREVENT);
    EXPECT_EQ(event.sensor.sensor, 2);
    ASSERT_NE(event.sensor.values, nullptr);
    ASSERT_NE(event.sensor.extra, nullptr);
    float values[3];
    // Copied out byte by byte, so that reading the three floats assumes nothing about the buffer's
    // alignment.
    std::memcpy(values, event.sensor.values, sizeof(values));
    EXPECT_FLOAT_EQ(values[0], 1.5f);
    EXPECT_FLOAT_EQ(values[1], -2.5f);
    EXPECT_FLOAT_EQ(values[2], 9.8f);
    // A single sensor event accounts for two buffers, values and extra, and the player has to free
    // each of them.
    EXPECT_EQ(Stats().outstanding, 2u);
    GP_FreeUserEvent(event.sensor.values);
    GP_FreeUserEvent(event.sensor.extra);

    const TVHostBufferStats stats = Stats();
    EXPECT_EQ(stats.allocated, 2u);
    EXPECT_EQ(stats.freedByPlayer, 2u);
    EXPECT_EQ(stats.outstanding, 0u);
    EXPECT_EQ(stats.invalidFrees, 0u);
}

TEST_F(TVHostTest, SensorEventsNeedTheirKind)
{
    struct Case
    {
        std::vector<int> enabled;
        int sensorKind;
        int expected;
    };
    // Kind 8 lets sensor 2 through, kind 9 lets sensors 3 and 7 through, and neither covers the
    // other's.
    const Case cases[] = {
        {{}, 2, kTVHostInjectNotEnabled},  {{8}, 2, kTVHostInjectDelivered},
        {{9}, 2, kTVHostInjectNotEnabled}, {{9}, 3, kTVHostInjectDelivered},
        {{8}, 3, kTVHostInjectNotEnabled}, {{9}, 7, kTVHostInjectDelivered},
        {{}, 7, kTVHostInjectNotEnabled},
    };
    for (const Case& c : cases)
    {
        // Called by hand to give each row a fresh host. It drains the event the previous row may
        // have queued and reclaims its two buffers, so the count of outstanding buffers below
        // starts at 0.
        SetUp();
        TVHostControl_SetAvailableKinds(c.enabled.data(), static_cast<int>(c.enabled.size()));
        for (int kind : c.enabled)
            IGPEventManager::GP_GetInstance()->GP_EnableEvent(kind);
        EXPECT_EQ(TVHostControl_InjectSensor(c.sensorKind, 0, 0, 0), c.expected) << "sensor " << c.sensorKind;
        // An event that is not delivered hands out no buffer.
        EXPECT_EQ(Stats().outstanding, c.expected == kTVHostInjectDelivered ? 2u : 0u);
    }
}

TEST_F(TVHostTest, BadFreesAreCountedNotFatal)
{
    EnableAll({8});
    ASSERT_EQ(TVHostControl_InjectSensor(2, 0, 0, 0), kTVHostInjectDelivered);
    SDL_Event event;
    ASSERT_EQ(SDL_PollEvent(&event), 1);
    int local = 0;
    // Null, an address the host did not hand out and a repeated free make the three invalid frees.
    // The two proper ones bring outstanding from 2 to 0, and the bad ones must not disturb that
    // count.
    GP_FreeUserEvent(nullptr);
    GP_FreeUserEvent(&local);
    GP_FreeUserEvent(event.sensor.values);
    GP_FreeUserEvent(event.sensor.values); // second time
    GP_FreeUserEvent(event.sensor.extra);
    const TVHostBufferStats stats = Stats();
    EXPECT_EQ(stats.invalidFrees, 3u);
    EXPECT_EQ(stats.freedByPlayer, 2u);
    EXPECT_EQ(stats.outstanding, 0u);
}

TEST_F(TVHostTest, HostTakesBackBuffersOfEventsThatNeverReachThePlayer)
{
    EnableAll({8});
    // A full queue refuses the event.
    SDL_Event filler = {};
    filler.type = SDL_USEREVENT;
    int queued = 0;
    // Pushes until the queue refuses. The limit of 1000 keeps the loop finite; a queue with room
    // left after that would make the next expectation fail.
    while (SDL_PushEvent(&filler) == 0 && queued < 1000)
        ++queued;
    // The kind is enabled but the queue did not take the event, which is reported as refused
    // rather than not enabled.
    EXPECT_EQ(TVHostControl_InjectSensor(2, 0, 0, 0), kTVHostInjectRefused);
    DrainQueue();
    // An ignored type would be dropped by the queue.
    SDL_EventState(SDL_HOSTSENSOREVENT, SDL_IGNORE);
    EXPECT_EQ(TVHostControl_InjectSensor(2, 0, 0, 0), kTVHostInjectRefused);
    SDL_EventState(SDL_HOSTSENSOREVENT, SDL_ENABLE);
    // Buffers the player still holds at a reset are reclaimed too.
    ASSERT_EQ(TVHostControl_InjectSensor(2, 0, 0, 0), kTVHostInjectDelivered);

    TVHostBufferStats stats = Stats();
    // Three injections with two buffers each allocate 3 * 2 = 6. The two refused ones gave back 2
    // * 2 = 4, which leaves the delivered event's 2 outstanding.
    EXPECT_EQ(stats.allocated, 6u);
    EXPECT_EQ(stats.reclaimedByHost, 4u);
    EXPECT_EQ(stats.outstanding, 2u);
    DrainQueue();
    TVHostControl_Reset();
    EXPECT_EQ(Stats().outstanding, 0u);
}

TEST_F(TVHostTest, GestureAndOpenApiAnswerWhatTheControlSet)
{
    TVHostControl_SetGestureState(1);
    auto* gesture = GPlayerGestureRecognition::IGPGestureRecognition::GetInstance();
    EXPECT_EQ(gesture->GetState(), 1);
    EXPECT_EQ(TVHostControl_GetGestureInstancesHeld(), 1);
    GPlayerGestureRecognition::IGPGestureRecognition::ReleaseInstance();
    GPlayerGestureRecognition::IGPGestureRecognition::ReleaseInstance(); // unmatched: reported, ignored
    // One GetInstance and one ReleaseInstance bring the count to 0, and the extra release must not
    // take it to -1.
    EXPECT_EQ(TVHostControl_GetGestureInstancesHeld(), 0);

    TVHostControl_SetOpenAPIValues("2025-03-04 05:06:07", "user-7", nullptr, -3);
    auto* api = GPlayerOpenAPI::IGPOpenAPI::GetInstance();
    EXPECT_STREQ(api->GetTimeOnTV(), "2025-03-04 05:06:07");
    EXPECT_STREQ(api->GetUID(), "user-7");
    // The null passed for this value comes back as an empty string, so the caller can use the
    // result without a null check.
    EXPECT_STREQ(api->GetDUID(), "");
    EXPECT_EQ(api->GetServerType(), -3);
}
