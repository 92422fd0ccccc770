/*
 * Drives the input code with queued SDL events and a clock the test moves by hand, then lets the
 * test read the results from the input manager. The Push helpers only fill SDL's queue; nothing
 * reacts until RunFrame moves the time on, has InputProcess take the events and lets the manager
 * process them. The clock and the recorded GUI events are statics that outlive a test, so SetUp
 * resets both before InputInit.
 */
#pragma once
// The TV input code over the real host and SDL stand-ins: a fresh host, an empty event queue, an
// input manager in the manager table, a test clock and a 1280 x 720 screen.
#include <vector>

#include "Platform/Gamepad/GamepadControl.h"
#include "Platform/SDL/SDLEvents.h"
#include "Platform/TVHost/GPEventManager.h"
#include "Platform/TVHost/TVHostControl.h"
#include "PlatformDependent/STVPlayer/STVInput.h"
#include "PlatformDependent/STVPlayer/STVInputHooks.h"
#include "PlatformDependent/STVPlayer/STVInputState.h"
#include "Tests/Runtime/Input/InputTestSupport.h"

// The hook lambdas capture nothing, so what they read and write has to be static.
struct STVTestClock
{
    static double& Now()
    {
        static double s_Now = 0.0;
        return s_Now;
    }
    static std::vector<STVGUIEvent>& GUIEvents()
    {
        static std::vector<STVGUIEvent> s_Events;
        return s_Events;
    }
};

class STVInputTest : public InputManagerTest
{
protected:
    static constexpr int kWidth = 1280;
    static constexpr int kHeight = 720;

    void SetUp() override
    {
        InputManagerTest::SetUp();
        TVHostControl_Reset();
        GamepadControl_Reset();
        SDL_Event drained;
        // SDL_PollEvent returns 0 once the queue is empty; events left by an earlier test would
        // otherwise count in this one's first frame.
        while (SDL_PollEvent(&drained) == 1)
        {
        }
        STVTestClock::Now() = 100.0;
        STVTestClock::GUIEvents().clear();
        STVInputHooks hooks;
        hooks.timeSinceStartup = [] { return STVTestClock::Now(); };
        // Stays 0.1 whatever RunFrame is given: after RunFrame(0.01) only timeSinceStartup and
        // TestDeltaTime() show the shorter frame.
        hooks.deltaTime = [] { return 0.1f; };
        hooks.screenWidth = [] { return kWidth; };
        hooks.screenHeight = [] { return kHeight; };
        hooks.queueGUIEvent = [](const STVGUIEvent& event) { STVTestClock::GUIEvents().push_back(event); };
        SetSTVInputHooks(hooks);
        InputInit();
    }

    void TearDown() override
    {
        // Shutdown comes first, while the hooks and the host state it may use are still in place.
        InputShutdown();
        SetSTVInputHooks(STVInputHooks());
        GamepadControl_Reset();
        TVHostControl_Reset();
        InputManagerTest::TearDown();
    }

    static void SetKinds(std::initializer_list<int> kinds)
    {
        const std::vector<int> list(kinds);
        TVHostControl_SetAvailableKinds(list.data(), static_cast<int>(list.size()));
    }

    static void PushKey(int code, bool down)
    {
        SDL_Event event = {};
        event.key.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.sym = code;
        ASSERT_EQ(SDL_PushEvent(&event), 0);
    }

    static void PushMotion(uint16_t x, uint16_t y, int16_t xrel, int16_t yrel)
    {
        SDL_Event event = {};
        event.motion.type = SDL_MOUSEMOTION;
        event.motion.x = x;
        event.motion.y = y;
        event.motion.xrel = xrel;
        event.motion.yrel = yrel;
        ASSERT_EQ(SDL_PushEvent(&event), 0);
    }

    static void PushRawTouch(int state, uint16_t x, uint16_t y)
    {
        SDL_Event event = {};
        event.rawTouch.type = SDL_HOSTRAWTOUCHEVENT;
        event.rawTouch.state = state;
        event.rawTouch.x = x;
        event.rawTouch.y = y;
        ASSERT_EQ(SDL_PushEvent(&event), 0);
    }

    static void PushTwoHand(bool firstValid, uint16_t firstState, uint16_t x, uint16_t y,
                            bool secondValid = false, uint16_t secondState = 0)
    {
        SDL_Event event = {};
        event.twoHand.type = SDL_HOSTTWOHANDEVENT;
        event.twoHand.firstValid = firstValid ? 1 : 0;
        event.twoHand.firstState = firstState;
        event.twoHand.firstX = x;
        event.twoHand.firstY = y;
        event.twoHand.secondValid = secondValid ? 1 : 0;
        event.twoHand.secondState = secondState;
        // The second hand is fixed at the right edge and top of a 1920 x 1080 area, which reads as
        // axes 1 and -1.
        event.twoHand.secondX = 1920;
        event.twoHand.secondY = 0;
        ASSERT_EQ(SDL_PushEvent(&event), 0);
    }

    // One host loop iteration and one player-loop frame, as the player runs them.
    void RunFrame(double seconds = 0.1)
    {
        STVTestClock::Now() += seconds;
        TestDeltaTime() = static_cast<float>(seconds);
        // Events must reach the manager before ProcessInput works out the axes, or a key pressed
        // this frame would move "Horizontal" a frame late.
        InputProcess();
        m_Input->ProcessInput();
    }
    // Apart from RunFrame so that checks in between still see the frame's key-down and key-up
    // edges.
    void EndFrame() { m_Input->InputEndFrame(); }
};
