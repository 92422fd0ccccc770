#pragma once
// The event record and the event queue of our SDL layer. The record keeps the SDL 1.2 byte layout for
// every field the player reads; the two host buffer pointers of the sensor event are pointer-sized on
// 64-bit, so they sit at bytes 8 and 16 instead of the 32-bit words at 4 and 8 (every offset is pinned
// by a static_assert at the end of this file).
//
// The queue is process-wide and lives in libZeltaSDL.so, so that the host program (which pushes the
// remote's keys and its own host events from its threads) and the player library (which polls them on
// the main thread) share one queue. It is usable before SDL_Init and after SDL_Quit.
#include "Platform/SDL/SDLKeys.h"

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C"
{
#endif

    // Event types (byte 0 of every record).
    enum
    {
        SDL_NOEVENT = 0,
        SDL_KEYDOWN = 2,
        SDL_KEYUP = 3,
        SDL_MOUSEMOTION = 4,
        SDL_MOUSEBUTTONDOWN = 5,
        SDL_MOUSEBUTTONUP = 6,
        SDL_QUIT = 12, // the window was closed
        SDL_HOSTTWOHANDEVENT = 21,
        SDL_HOSTRAWTOUCHEVENT = 22,
        SDL_HOSTSENSOREVENT = 23,
        SDL_USEREVENT = 24,
        SDL_NUMEVENTS = 32 // types are below this
    };

    // Key and button states (byte 2 of key events, byte 3 of button events).
    enum
    {
        SDL_RELEASED = 0,
        SDL_PRESSED = 1
    };

    // Mouse buttons (byte 2 of button events); 4 and 5 are the wheel.
    enum
    {
        SDL_BUTTON_LEFT = 1,
        SDL_BUTTON_MIDDLE = 2,
        SDL_BUTTON_RIGHT = 3,
        SDL_BUTTON_WHEELUP = 4,
        SDL_BUTTON_WHEELDOWN = 5
    };

    // SDL_EventState's state argument and result.
    enum
    {
        SDL_QUERY = -1,
        SDL_IGNORE = 0,
        SDL_DISABLE = 0,
        SDL_ENABLE = 1
    };

    // The queue holds at most this many records; a push to a full queue is refused.
    enum
    {
        SDL_MAXEVENTS = 128
    };

    typedef struct SDL_keysym
    {
        uint8_t scancode; // byte 4 of the record: the X11 key code in a window, else 0
        int32_t sym;      // byte 8: the platform key code (SDLKey)
        uint32_t mod;     // byte 12: modifier state (unused by the player)
        uint16_t unicode; // byte 16: 0
    } SDL_keysym;

    typedef struct SDL_KeyboardEvent
    {
        uint8_t type;  // SDL_KEYDOWN or SDL_KEYUP
        uint8_t which; // device index, 0
        uint8_t state; // SDL_PRESSED or SDL_RELEASED
        SDL_keysym keysym;
    } SDL_KeyboardEvent;

    typedef struct SDL_MouseMotionEvent
    {
        uint8_t type; // SDL_MOUSEMOTION
        uint8_t which;
        uint8_t state; // button mask: bit (button - 1) set while that button is held
        uint16_t x;    // byte 4
        uint16_t y;    // byte 6
        int16_t xrel;  // byte 8
        int16_t yrel;  // byte 10
    } SDL_MouseMotionEvent;

    typedef struct SDL_MouseButtonEvent
    {
        uint8_t type; // SDL_MOUSEBUTTONDOWN or SDL_MOUSEBUTTONUP
        uint8_t which;
        uint8_t button; // SDL_BUTTON_*
        uint8_t state;  // SDL_PRESSED or SDL_RELEASED
        uint16_t x;     // byte 4
        uint16_t y;     // byte 6
    } SDL_MouseButtonEvent;

    typedef struct SDL_QuitEvent
    {
        uint8_t type; // SDL_QUIT
    } SDL_QuitEvent;

    // Host event 21: the camera's two-hand tracking. The player reads the first hand's valid flag as the
    // int at byte 12, but the second hand's state is a 16-bit value at byte 14, inside that int; the flag
    // is therefore 16 bits wide here and only the low half of that int means "valid".
    typedef struct SDL_HostTwoHandEvent
    {
        uint8_t type; // SDL_HOSTTWOHANDEVENT
        uint8_t reserved1;
        uint16_t firstState;  // byte 2
        uint16_t firstX;      // byte 4, 0..1920
        uint16_t firstY;      // byte 6, 0..1080
        uint32_t reserved8;   // bytes 8..11
        uint16_t firstValid;  // byte 12
        uint16_t secondState; // byte 14
        uint16_t secondX;     // byte 16
        uint16_t secondY;     // byte 18
        uint32_t reserved20;  // bytes 20..23
        int32_t secondValid;  // byte 24
    } SDL_HostTwoHandEvent;

    // Host event 22: the remote's touch pad, raw.
    typedef struct SDL_HostRawTouchEvent
    {
        uint8_t type; // SDL_HOSTRAWTOUCHEVENT
        uint8_t reserved1[3];
        int32_t state; // byte 4: 2 release, 3 move
        uint16_t x;    // byte 8, 0..1024
        uint16_t y;    // byte 10, 0..1024
    } SDL_HostRawTouchEvent;

    // Host event 23: a motion-remote sensor reading. Both buffers belong to the host; the reader hands
    // them back with the host library's free call.
    typedef struct SDL_HostSensorEvent
    {
        uint8_t type;   // SDL_HOSTSENSOREVENT
        uint8_t sensor; // byte 1: 2 accelerometer, 3 gyroscope
        void* values;   // byte 8: three floats x, y, z
        void* extra;    // byte 16: the host's second buffer
    } SDL_HostSensorEvent;

    // Event 24: the player's own event (code 0 when the cursor is locked), or any application event.
    typedef struct SDL_UserEvent
    {
        uint8_t type; // SDL_USEREVENT
        int32_t code; // byte 4
        void* data1;  // byte 8
        void* data2;  // byte 16
    } SDL_UserEvent;

    typedef union SDL_Event
    {
        uint8_t type;
        SDL_KeyboardEvent key;
        SDL_MouseMotionEvent motion;
        SDL_MouseButtonEvent button;
        SDL_QuitEvent quit;
        SDL_HostTwoHandEvent twoHand;
        SDL_HostRawTouchEvent rawTouch;
        SDL_HostSensorEvent sensor;
        SDL_UserEvent user;
        uint8_t bytes[32];
    } SDL_Event;

    // With a record: moves the oldest queued event into it and returns 1; returns 0 when the queue is
    // empty. With null: returns 1 when an event is waiting, without removing it. On the thread that opened
    // a window, first moves the window's pending input into the queue.
    int SDL_PollEvent(SDL_Event* event);

    // Copies the record to the end of the queue; safe from any thread. Returns 0 when queued (or dropped
    // because its type is ignored), -1 when the queue is full, the record is null or its type is out of
    // range.
    int SDL_PushEvent(SDL_Event* event);

    // SDL_IGNORE drops every queued event of the type and every later one until SDL_ENABLE; SDL_QUERY
    // changes nothing. Returns the state before the call (SDL_ENABLE or SDL_IGNORE), or SDL_IGNORE for a
    // type out of range.
    uint8_t SDL_EventState(uint8_t type, int state);

#ifdef __cplusplus
} // extern "C"

static_assert(sizeof(SDL_Event) == 32, "event record size");
static_assert(offsetof(SDL_KeyboardEvent, state) == 2);
static_assert(offsetof(SDL_KeyboardEvent, keysym) + offsetof(SDL_keysym, scancode) == 4);
static_assert(offsetof(SDL_KeyboardEvent, keysym) + offsetof(SDL_keysym, sym) == 8);
static_assert(offsetof(SDL_KeyboardEvent, keysym) + offsetof(SDL_keysym, mod) == 12);
static_assert(offsetof(SDL_KeyboardEvent, keysym) + offsetof(SDL_keysym, unicode) == 16);
static_assert(offsetof(SDL_MouseMotionEvent, state) == 2);
static_assert(offsetof(SDL_MouseMotionEvent, x) == 4);
static_assert(offsetof(SDL_MouseMotionEvent, y) == 6);
static_assert(offsetof(SDL_MouseMotionEvent, xrel) == 8);
static_assert(offsetof(SDL_MouseMotionEvent, yrel) == 10);
static_assert(offsetof(SDL_MouseButtonEvent, button) == 2);
static_assert(offsetof(SDL_MouseButtonEvent, state) == 3);
static_assert(offsetof(SDL_MouseButtonEvent, x) == 4);
static_assert(offsetof(SDL_MouseButtonEvent, y) == 6);
static_assert(offsetof(SDL_HostTwoHandEvent, firstState) == 2);
static_assert(offsetof(SDL_HostTwoHandEvent, firstX) == 4);
static_assert(offsetof(SDL_HostTwoHandEvent, firstY) == 6);
static_assert(offsetof(SDL_HostTwoHandEvent, firstValid) == 12);
static_assert(offsetof(SDL_HostTwoHandEvent, secondState) == 14);
static_assert(offsetof(SDL_HostTwoHandEvent, secondX) == 16);
static_assert(offsetof(SDL_HostTwoHandEvent, secondY) == 18);
static_assert(offsetof(SDL_HostTwoHandEvent, secondValid) == 24);
static_assert(offsetof(SDL_HostRawTouchEvent, state) == 4);
static_assert(offsetof(SDL_HostRawTouchEvent, x) == 8);
static_assert(offsetof(SDL_HostRawTouchEvent, y) == 10);
static_assert(offsetof(SDL_HostSensorEvent, sensor) == 1);
static_assert(offsetof(SDL_HostSensorEvent, values) == 8);
static_assert(offsetof(SDL_HostSensorEvent, extra) == 16);
static_assert(offsetof(SDL_UserEvent, code) == 4);
static_assert(offsetof(SDL_UserEvent, data1) == 8);
static_assert(offsetof(SDL_UserEvent, data2) == 16);
#endif
