/*
 * Tests the SDL event queue from one thread: records are pushed, polled and compared by type and
 * by a numbered code. The tests cover order, the capacity limit, invalid types, ignoring a type,
 * and the byte positions of fields inside a record. The queue and the per-type states are
 * process-wide, so the fixture calls SDL_Quit before and after each test to start empty with every
 * type enabled.
 */
#include "Platform/SDL/SDLEvents.h"
#include "Platform/SDL/SDLInit.h"
#include "Platform/SDL/ZeltaSDLControl.h"

#include <gtest/gtest.h>

#include <string.h>

namespace
{
class SDLEventQueue : public ::testing::Test
{
protected:
    void SetUp() override { SDL_Quit(); }
    void TearDown() override { SDL_Quit(); }

    // The type and code are written through the user member whatever the type is. The code acts as
    // a serial number that shows which record came back.
    static SDL_Event Make(uint8_t type, int32_t code)
    {
        SDL_Event event;
        memset(&event, 0, sizeof(event));
        event.user.type = type;
        event.user.code = code;
        return event;
    }
};

TEST_F(SDLEventQueue, PollReturnsPushedEventsInOrderThenZero)
{
    // Mixed types show that the order of pushing alone decides the order of polling.
    const uint8_t types[] = {SDL_KEYDOWN, SDL_MOUSEMOTION, SDL_USEREVENT, SDL_HOSTSENSOREVENT, SDL_KEYUP};
    for (int i = 0; i < 5; ++i)
    {
        SDL_Event event = Make(types[i], i);
        ASSERT_EQ(0, SDL_PushEvent(&event));
    }
    EXPECT_EQ(1, SDL_PollEvent(nullptr)); // peeking removes nothing
    for (int i = 0; i < 5; ++i)
    {
        SDL_Event event;
        ASSERT_EQ(1, SDL_PollEvent(&event));
        EXPECT_EQ(types[i], event.type);
        EXPECT_EQ(i, event.user.code);
    }
    SDL_Event event;
    EXPECT_EQ(0, SDL_PollEvent(&event));
    EXPECT_EQ(0, SDL_PollEvent(nullptr));
}

TEST_F(SDLEventQueue, FullQueueRefusesAndKeepsWhatItHas)
{
    for (int i = 0; i < SDL_MAXEVENTS; ++i)
    {
        SDL_Event event = Make(SDL_USEREVENT, i);
        ASSERT_EQ(0, SDL_PushEvent(&event)) << i;
    }
    SDL_Event extra = Make(SDL_USEREVENT, -1);
    EXPECT_EQ(-1, SDL_PushEvent(&extra));
    // The refused push must neither replace a record nor change the count.
    EXPECT_EQ(SDL_MAXEVENTS, ZeltaSDL_GetQueuedEventCount());

    // Once one record is taken the ring wraps and accepts exactly one more.
    SDL_Event event;
    ASSERT_EQ(1, SDL_PollEvent(&event));
    EXPECT_EQ(0, event.user.code);
    EXPECT_EQ(0, SDL_PushEvent(&extra));
    EXPECT_EQ(-1, SDL_PushEvent(&extra));
    // Record 0 is gone, so codes 1 to SDL_MAXEVENTS - 1 come first and the extra record with code
    // -1 is last.
    for (int i = 1; i <= SDL_MAXEVENTS; ++i)
    {
        ASSERT_EQ(1, SDL_PollEvent(&event));
        EXPECT_EQ(i == SDL_MAXEVENTS ? -1 : i, event.user.code);
    }
    EXPECT_EQ(0, SDL_PollEvent(&event));
}

TEST_F(SDLEventQueue, InvalidPushesAreRefused)
{
    EXPECT_EQ(-1, SDL_PushEvent(nullptr));
    SDL_Event none = Make(SDL_NOEVENT, 0);
    EXPECT_EQ(-1, SDL_PushEvent(&none));
    // SDL_NUMEVENTS is one past the last valid type, which makes it the smallest value to refuse
    // at the upper end.
    SDL_Event outOfRange = Make(SDL_NUMEVENTS, 0);
    EXPECT_EQ(-1, SDL_PushEvent(&outOfRange));
    EXPECT_STRNE("", SDL_GetError());
    EXPECT_EQ(0, SDL_PollEvent(nullptr));
}

TEST_F(SDLEventQueue, IgnorePurgesQueuedEventsOfThatTypeAndDropsLaterOnes)
{
    const uint8_t types[] = {SDL_MOUSEMOTION, SDL_KEYDOWN, SDL_MOUSEMOTION, SDL_USEREVENT, SDL_MOUSEMOTION};
    for (int i = 0; i < 5; ++i)
    {
        SDL_Event event = Make(types[i], i);
        ASSERT_EQ(0, SDL_PushEvent(&event));
    }
    EXPECT_EQ(SDL_ENABLE, SDL_EventState(SDL_MOUSEMOTION, SDL_QUERY));
    // A change returns the previous state, so this still answers SDL_ENABLE; the query after it
    // sees the new one.
    EXPECT_EQ(SDL_ENABLE, SDL_EventState(SDL_MOUSEMOTION, SDL_IGNORE));
    EXPECT_EQ(SDL_IGNORE, SDL_EventState(SDL_MOUSEMOTION, SDL_QUERY));

    SDL_Event motion = Make(SDL_MOUSEMOTION, 9);
    EXPECT_EQ(0, SDL_PushEvent(&motion)); // accepted and dropped, not an error
    // Five were queued and the three motion events were purged. The motion pushed since then did
    // not add to the count.
    EXPECT_EQ(2, ZeltaSDL_GetQueuedEventCount());

    EXPECT_EQ(SDL_IGNORE, SDL_EventState(SDL_MOUSEMOTION, SDL_ENABLE));
    EXPECT_EQ(0, SDL_PushEvent(&motion));

    // Enabling the type again does not bring back dropped events. Both motion pushes carry code 9,
    // so finding just one shows that the first was really lost.
    const int expected[][2] = {{SDL_KEYDOWN, 1}, {SDL_USEREVENT, 3}, {SDL_MOUSEMOTION, 9}};
    for (const auto& want : expected)
    {
        SDL_Event event;
        ASSERT_EQ(1, SDL_PollEvent(&event));
        EXPECT_EQ(want[0], event.type);
        EXPECT_EQ(want[1], event.user.code);
    }
    EXPECT_EQ(0, SDL_PollEvent(nullptr));
}

TEST_F(SDLEventQueue, PurgeKeepsOrderAcrossTheRingsWrap)
{
    // Move the head near the end of the ring so that the purge compacts across the wrap.
    for (int i = 0; i < SDL_MAXEVENTS - 2; ++i)
    {
        SDL_Event event = Make(SDL_USEREVENT, 0);
        ASSERT_EQ(0, SDL_PushEvent(&event));
        ASSERT_EQ(1, SDL_PollEvent(&event));
    }
    for (int i = 0; i < 6; ++i)
    {
        // Even codes are key events and odd ones motion, so every second record is purged and 0, 2
        // and 4 must close up in order.
        SDL_Event event = Make(i % 2 ? SDL_MOUSEMOTION : SDL_KEYDOWN, i);
        ASSERT_EQ(0, SDL_PushEvent(&event));
    }
    SDL_EventState(SDL_MOUSEMOTION, SDL_IGNORE);
    for (int i = 0; i < 6; i += 2)
    {
        SDL_Event event;
        ASSERT_EQ(1, SDL_PollEvent(&event));
        EXPECT_EQ(SDL_KEYDOWN, event.type);
        EXPECT_EQ(i, event.user.code);
    }
    EXPECT_EQ(0, SDL_PollEvent(nullptr));
}

TEST_F(SDLEventQueue, QuitEmptiesTheQueueAndEnablesEveryType)
{
    SDL_Event event = Make(SDL_KEYDOWN, 1);
    SDL_PushEvent(&event);
    SDL_EventState(SDL_MOUSEMOTION, SDL_IGNORE);
    SDL_Quit();
    EXPECT_EQ(0, SDL_PollEvent(nullptr));
    EXPECT_EQ(SDL_ENABLE, SDL_EventState(SDL_MOUSEMOTION, SDL_QUERY));
    // A type out of range answers as ignored instead of reading a state that does not exist.
    EXPECT_EQ(SDL_IGNORE, SDL_EventState(SDL_NUMEVENTS, SDL_QUERY));
}

// The player reads records as raw bytes; these are the bytes it reads, written through the fields.
TEST_F(SDLEventQueue, FieldsLandOnTheBytesThePlayerReads)
{
    SDL_Event event;
    memset(&event, 0, sizeof(event));
    event.motion.type = SDL_MOUSEMOTION;
    event.motion.x = 1900;
    event.motion.y = 1000;
    event.motion.xrel = -3;
    event.motion.yrel = 7;
    ASSERT_EQ(0, SDL_PushEvent(&event));
    SDL_Event motion;
    ASSERT_EQ(1, SDL_PollEvent(&motion));
    uint16_t x, y;
    int16_t xrel, yrel;
    // memcpy reads the fields at their byte offsets without relying on alignment or on a cast
    // between types.
    memcpy(&x, motion.bytes + 4, 2);
    memcpy(&y, motion.bytes + 6, 2);
    memcpy(&xrel, motion.bytes + 8, 2);
    memcpy(&yrel, motion.bytes + 10, 2);
    EXPECT_EQ(SDL_MOUSEMOTION, motion.bytes[0]);
    EXPECT_EQ(1900, x);
    EXPECT_EQ(1000, y);
    // The negative step checks that relative motion is stored as a signed 16-bit value.
    EXPECT_EQ(-3, xrel);
    EXPECT_EQ(7, yrel);

    float values[3] = {1, 2, 3};
    int other = 0;
    memset(&event, 0, sizeof(event));
    event.sensor.type = SDL_HOSTSENSOREVENT;
    event.sensor.sensor = 2;
    event.sensor.values = values;
    event.sensor.extra = &other;
    // These fields hold addresses, so the pointers themselves are compared and not the numbers
    // behind them. Offsets 8 and 16 fit two adjacent pointers of 8 bytes. The record is inspected
    // directly, without going through the queue.
    void* first;
    void* second;
    memcpy(&first, event.bytes + 8, sizeof(void*));
    memcpy(&second, event.bytes + 16, sizeof(void*));
    EXPECT_EQ(2, event.bytes[1]);
    EXPECT_EQ(static_cast<void*>(values), first);
    EXPECT_EQ(static_cast<void*>(&other), second);

    memset(&event, 0, sizeof(event));
    event.key.type = SDL_KEYDOWN;
    event.key.keysym.sym = SDLK_TV_SMARTHUB;
    int32_t sym;
    memcpy(&sym, event.bytes + 8, 4);
    // The same number that the input script tests expect for the key name smarthub.
    EXPECT_EQ(333, sym);
}
} // namespace
