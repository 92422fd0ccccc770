/*
 * Checks how host events and mode settings turn into keys, axes, pointer movement, GUI events and
 * quit requests. The event tests queue input, run a frame and read the manager before EndFrame;
 * the mode tests mostly call the setters and read back the mode and the host's state. Setting the
 * touch-pad mode makes the input code throw away ten frames of events, so a test that sets it runs
 * ten frames before the input it wants to see. Both suite names are aliases of one fixture.
 */
#include "PlatformDependent/STVPlayer/STVInput.h"

#include "Tests/PlatformDependent/STVPlayer/STVInputTestSupport.h"

namespace
{
using STVInputEvents = STVInputTest;

TEST_F(STVInputEvents, PlatformKeyCodesMapToEngineKeys)
{
    struct Case
    {
        int platformCode;
        int touchPadMode;
        int key; // 0: nothing is pressed
    };
    // 273 to 276 are the up, down, right and left arrows, 13 is "return", 27 is "escape" and 323
    // is "mouse 0". OK clicks instead of pressing "return" in touch-pad mode 2. An ordinary letter
    // and SDL's own escape code press nothing.
    const Case cases[] = {
        {SDLK_TV_UP, 0, 273},    {SDLK_TV_DOWN, 0, 274},
        {SDLK_TV_RIGHT, 0, 275}, {SDLK_TV_LEFT, 0, 276},
        {SDLK_TV_OK, 0, 13},     {SDLK_TV_OK_ALT, 0, 13},
        {SDLK_TV_OK, 2, 323},    {SDLK_TV_OK_ALT, 2, 323},
        {SDLK_TV_RETURN, 0, 27}, {'a', 0, 0},
        {SDLK_ESCAPE, 0, 0},
    };
    for (const Case& c : cases)
    {
        ASSERT_TRUE(STVInput::SetTouchPadMode(c.touchPadMode));
        // Uses up the ten discarded frames; without them the press below would be thrown away with
        // the rest.
        for (int i = 0; i < 10; ++i)
            RunFrame();
        EndFrame();
        PushKey(c.platformCode, true);
        RunFrame();
        if (c.key != 0)
        {
            EXPECT_TRUE(m_Input->GetKeyDown(c.key)) << c.platformCode;
        }
        else
        {
            EXPECT_FALSE(m_Input->GetAnyKey()) << c.platformCode;
        }
        // Press and release sit in separate frames, so the down edge has to end here before the
        // release is checked.
        EndFrame();
        PushKey(c.platformCode, false);
        RunFrame();
        EXPECT_FALSE(m_Input->GetAnyKey()) << c.platformCode;
        if (c.key != 0)
        {
            EXPECT_TRUE(m_Input->GetKeyUp(c.key)) << c.platformCode;
        }
        EndFrame();
        // The return key only presses 27; it must not ask to quit as the exit and hub keys do.
        EXPECT_FALSE(m_Input->IsQuitRequested()) << c.platformCode;
    }
}

TEST_F(STVInputEvents, ExitAndSmartHubQuit)
{
    // Only the press of the exit key quits; a release on its own is ignored.
    PushKey(SDLK_TV_EXIT, false);
    RunFrame();
    EXPECT_FALSE(m_Input->IsQuitRequested());
    PushKey(SDLK_TV_EXIT, true);
    RunFrame();
    EXPECT_TRUE(m_Input->IsQuitRequested());
    EXPECT_TRUE(m_Input->ShouldQuit());
    EXPECT_EQ(GetRemoteQuitExitCode(), 0);
    // Clears the first request, so the next check can pass only if the hub key makes a request
    // itself. The two keys are told apart by exit code, 0 against 100.
    m_Input->CancelQuit();
    PushKey(SDLK_TV_SMARTHUB, true);
    RunFrame();
    EXPECT_TRUE(m_Input->IsQuitRequested());
    EXPECT_TRUE(gIsSmartHubButtonPushed);
    EXPECT_EQ(GetRemoteQuitExitCode(), 100);
}

TEST_F(STVInputEvents, ReleasingOneArrowReleasesAllFour)
{
    PushKey(SDLK_TV_UP, true);
    PushKey(SDLK_TV_RIGHT, true);
    RunFrame();
    EXPECT_TRUE(m_Input->GetKey(273));
    EXPECT_TRUE(m_Input->GetKey(275));
    EXPECT_GT(m_Input->GetAxis("Horizontal"), 0.0f);
    EndFrame();
    // Left was never pressed, yet its release frees up and right: an arrow release counts for all
    // four. Releasing only the event's own key would leave 273 and 275 held.
    PushKey(SDLK_TV_LEFT, false);
    RunFrame();
    for (int key = 273; key <= 276; ++key)
        EXPECT_FALSE(m_Input->GetKey(key)) << key;
    EXPECT_TRUE(m_Input->GetKeyUp(273));
    EXPECT_TRUE(m_Input->GetKeyUp(275));
    EndFrame();
    for (int key = 273; key <= 276; ++key)
        EXPECT_FALSE(m_Input->GetKey(key)) << key;
}

TEST_F(STVInputEvents, PressAndReleaseInOneFrame)
{
    PushKey(SDLK_TV_OK, true);
    PushKey(SDLK_TV_OK, false);
    RunFrame();
    // A tap that begins and ends between two frames is not lost: the key reads as held for this
    // one frame, with both edges set, and is up in the next.
    EXPECT_TRUE(m_Input->GetKey(13));
    EXPECT_TRUE(m_Input->GetKeyDown(13));
    EXPECT_TRUE(m_Input->GetKeyUp(13));
    EXPECT_TRUE(m_Input->GetButtonDown("Submit"));
    EndFrame();
    RunFrame();
    EXPECT_FALSE(m_Input->GetKey(13));
}

TEST_F(STVInputEvents, ModeChangeDiscardsTenFramesAndFreesSensorBuffers)
{
    PushKey(SDLK_TV_OK, true);
    RunFrame();
    ASSERT_TRUE(m_Input->GetKey(13));
    EndFrame();
    SetKinds({3, 7, 8, 9});
    // The setter itself releases the held key, before another frame runs. The flush would discard
    // the real release event, and the key would stay down.
    ASSERT_TRUE(STVInput::SetTouchPadMode(STVInput::kTouchPadJoystick));
    // "return" and "mouse 0" are released at once.
    EXPECT_FALSE(m_Input->GetKey(13));
    EXPECT_TRUE(m_Input->GetKeyUp(13));
    EndFrame();
    // Kind 8 has to be enabled for the host to deliver the injected sensor events that the flush
    // must then dispose of.
    GPlayerEventManager::IGPEventManager::GP_GetInstance()->GP_EnableEvent(8);
    for (int frame = 0; frame < 10; ++frame)
    {
        PushKey(SDLK_TV_UP, true);
        ASSERT_EQ(TVHostControl_InjectSensor(2, 0.0f, 0.0f, 9.8f), kTVHostInjectDelivered);
        RunFrame();
        EXPECT_FALSE(m_Input->GetAnyKey()) << "frame " << frame;
        EndFrame();
    }
    // Fault mended: sensor events thrown away by the flush leaked both host buffers.
    TVHostBufferStats stats;
    TVHostControl_GetBufferStats(&stats);
    // Ten injected events with two buffers each make 20, and the player has to free them all
    // although it ignores the events.
    EXPECT_EQ(stats.allocated, 20u);
    EXPECT_EQ(stats.freedByPlayer, 20u);
    EXPECT_EQ(stats.outstanding, 0u);
    EXPECT_EQ(stats.invalidFrees, 0u);
    PushKey(SDLK_TV_UP, true);
    // The eleventh frame is the first to be read. The down edge shows that the ten discarded
    // presses left no held state behind.
    RunFrame();
    EXPECT_TRUE(m_Input->GetKeyDown(273));
}

TEST_F(STVInputEvents, MotionFlipsYAndTheLockedCursorRecentres)
{
    PushMotion(100, 200, 5, -3);
    RunFrame();
    EXPECT_FLOAT_EQ(m_Input->GetMousePosition().x, 100.0f);
    // SDL counts y down from the top and the engine up from the bottom: 720 - 200 = 520, and a
    // yrel of -3 becomes +3. The axis reads a tenth of that, 0.3.
    EXPECT_FLOAT_EQ(m_Input->GetMousePosition().y, kHeight - 200.0f);
    EXPECT_FLOAT_EQ(m_Input->GetMouseDelta().x, 5.0f);
    EXPECT_FLOAT_EQ(m_Input->GetMouseDelta().y, 3.0f);
    EXPECT_NEAR(m_Input->GetAxis("Mouse Y"), 0.3f, 1e-6f);
    EndFrame();
    // Beyond the screen the position is clamped to it.
    PushMotion(5000, 5000, 0, 0);
    RunFrame();
    EXPECT_FLOAT_EQ(m_Input->GetMousePosition().x, kWidth);
    // Flipping comes to 720 - 5000 = -4280, which is clamped to 0.
    EXPECT_FLOAT_EQ(m_Input->GetMousePosition().y, 0.0f);
    EndFrame();

    // The pointer 60 px right of and 40 px above the centre, then the cursor-lock event.
    PushMotion(700, 320, 0, 0);
    RunFrame();
    EndFrame();
    SDL_Event lock = {};
    lock.user.type = SDL_USEREVENT;
    lock.user.code = 0;
    ASSERT_EQ(SDL_PushEvent(&lock), 0);
    RunFrame();
    EXPECT_FLOAT_EQ(m_Input->GetMousePosition().x, kWidth / 2.0f);
    EXPECT_FLOAT_EQ(m_Input->GetMousePosition().y, kHeight / 2.0f);
    // The delta is the old position less the centre: 700 - 640 = 60 across, and (720 - 320) - 360
    // = 40 up.
    EXPECT_FLOAT_EQ(m_Input->GetMouseDelta().x, 60.0f);
    // Fault mended: the offset above the centre came out as a downward delta.
    EXPECT_FLOAT_EQ(m_Input->GetMouseDelta().y, 40.0f);
    EndFrame();
    // A user event with another code is not the player's.
    lock.user.code = 7;
    ASSERT_EQ(SDL_PushEvent(&lock), 0);
    RunFrame();
    EXPECT_FLOAT_EQ(m_Input->GetMouseDelta().x, 0.0f);
}

TEST_F(STVInputEvents, MouseButtonsAndGUIEvents)
{
    SDL_Event button = {};
    button.button.type = SDL_MOUSEBUTTONDOWN;
    button.button.button = SDL_BUTTON_RIGHT;
    ASSERT_EQ(SDL_PushEvent(&button), 0);
    PushMotion(10, 20, 2, 2);
    RunFrame();
    // Any button is "mouse 0".
    EXPECT_TRUE(m_Input->GetKeyDown(323));
    // The list does not follow the queue: the button was pushed first, but the motion is reported
    // first, as a drag because a button is down. The button event then carries the pointer's new
    // position, 720 - 20 = 700.
    ASSERT_EQ(STVTestClock::GUIEvents().size(), 2u);
    EXPECT_EQ(STVTestClock::GUIEvents()[0].type, STVGUIEvent::kMouseDrag);
    EXPECT_EQ(STVTestClock::GUIEvents()[1].type, STVGUIEvent::kMouseDown);
    EXPECT_FLOAT_EQ(STVTestClock::GUIEvents()[1].position.y, kHeight - 20.0f);
    EndFrame();
    STVTestClock::GUIEvents().clear();
    button.button.type = SDL_MOUSEBUTTONUP;
    ASSERT_EQ(SDL_PushEvent(&button), 0);
    RunFrame();
    ASSERT_EQ(STVTestClock::GUIEvents().size(), 1u);
    EXPECT_EQ(STVTestClock::GUIEvents()[0].type, STVGUIEvent::kMouseUp);
    EndFrame();
    STVTestClock::GUIEvents().clear();
    RunFrame();
    EXPECT_TRUE(STVTestClock::GUIEvents().empty());
}

TEST_F(STVInputEvents, TouchPadAsJoystickAndItsGravity)
{
    ASSERT_TRUE(STVInput::SetTouchPadMode(STVInput::kTouchPadJoystick));
    InputAxis pad = InputAxis::MakeJoystick(0);
    pad.SetName("Pad");
    pad.m_JoyNum = 1;
    // With no dead zone the axis passes the pad position on unchanged, so it can be compared with
    // exactly 1.
    pad.m_Dead = 0.0f;
    pad.m_Gravity = 2.0f;
    m_Input->GetAxes().push_back(pad);
    for (int i = 0; i < 10; ++i)
        RunFrame();
    // The pad runs from 0 to 1024 with its centre at 512: (1024 - 512) / 512 = 1 and (256 - 512) /
    // 512 = -0.5.
    PushRawTouch(3, 1024, 256);
    RunFrame();
    EXPECT_FLOAT_EQ(m_Input->GetJoystickPosition(1, 0), 1.0f);
    EXPECT_FLOAT_EQ(m_Input->GetJoystickPosition(1, 1), -0.5f);
    EXPECT_FLOAT_EQ(m_Input->GetAxis("Pad"), 1.0f);
    JoystickNameList names;
    GetJoystickNames(names);
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0], "SamsungTV Touchpad");
    // Lifting the finger lets the axis fall back at its gravity: 2 per second, frames of 0.1 s.
    PushRawTouch(2, 1024, 256);
    RunFrame();
    EXPECT_NEAR(m_Input->GetJoystickPosition(1, 0), 0.8f, 1e-5f);
    RunFrame();
    EXPECT_NEAR(m_Input->GetJoystickPosition(1, 0), 0.6f, 1e-5f);
    // Three of these frames bring 0.6 down to 0; the others check that the fall stops there and
    // does not go negative.
    for (int i = 0; i < 10; ++i)
        RunFrame();
    EXPECT_FLOAT_EQ(m_Input->GetJoystickPosition(1, 0), 0.0f);
}

TEST_F(STVInputEvents, TouchPadMovesThePointer)
{
    ASSERT_TRUE(STVInput::SetTouchPadMode(STVInput::kTouchPadPointer));
    for (int i = 0; i < 10; ++i)
        RunFrame();
    PushMotion(640, 360, 0, 0);
    // This first touch only sets the point from which the next one is measured.
    PushRawTouch(1, 512, 512);
    RunFrame();
    EndFrame();
    // Moving a tenth of the pad to the right and up over a frame of 0.01 s: 0.1 x 1280 x 0.01 x 30.
    PushRawTouch(3, 614, 410);
    RunFrame(0.01);
    // 102 / 1024 x 1280 x 0.01 x 30 = 38.25. The vertical delta is scaled by the screen's width
    // too, so equal finger movements give equal pointer movements.
    EXPECT_NEAR(m_Input->GetMouseDelta().x, (102.0f / 1024.0f) * 1280.0f * 0.01f * 30.0f, 1e-2f);
    EXPECT_NEAR(m_Input->GetMouseDelta().y, (102.0f / 1024.0f) * 1280.0f * 0.01f * 30.0f, 1e-2f);
    EXPECT_GT(m_Input->GetMousePosition().x, 640.0f);
    EXPECT_GT(m_Input->GetMousePosition().y, 360.0f);
}

TEST_F(STVInputEvents, TwoHandsAndTheSharedKeys)
{
    // The first hand is at the right edge and half way down 1080 lines, hence axes 1 and 0. States
    // 2 and 4 hold keys 370 and 371.
    PushTwoHand(true, 2, 1920, 540, true, 4);
    RunFrame();
    EXPECT_FLOAT_EQ(m_Input->GetJoystickPosition(2, 2), 1.0f);
    EXPECT_FLOAT_EQ(m_Input->GetJoystickPosition(2, 3), 0.0f);
    EXPECT_FLOAT_EQ(m_Input->GetJoystickPosition(2, 4), 1.0f);
    EXPECT_FLOAT_EQ(m_Input->GetJoystickPosition(2, 5), -1.0f);
    EXPECT_TRUE(m_Input->GetKey(370));
    EXPECT_TRUE(m_Input->GetKey(371));
    EndFrame();
    // The rule for keys 370 and 371: down while either the hand or gamepad slot 0 (joystick 2 in
    // touch-pad mode 1) holds them.
    SetSourceKeyState(*m_Input, 370, true, kKeySourceGamepad);
    SetSourceKeyState(*m_Input, 370, false, kKeySourceGamepad);
    EXPECT_TRUE(m_Input->GetKey(370));
    // State 1 lets go of 370. The second hand is not valid in this event, so its key 371 keeps the
    // state it had.
    PushTwoHand(true, 1, 0, 0);
    RunFrame();
    EXPECT_FALSE(m_Input->GetKey(370));
    EXPECT_TRUE(m_Input->GetKey(371));
    SetSourceKeyState(*m_Input, 371, true, kKeySourceGamepad);
    // Now the second hand lets go, but the gamepad still holds 371, so the key stays down until
    // that source releases it as well.
    PushTwoHand(false, 0, 0, 0, true, 0);
    RunFrame();
    EXPECT_TRUE(m_Input->GetKey(371));
    SetSourceKeyState(*m_Input, 371, false, kKeySourceGamepad);
    EndFrame();
    EXPECT_FALSE(m_Input->GetKey(371));
}

TEST_F(STVInputEvents, GamepadModeDrivesThePointer)
{
    STVInput::SetGamePadMode(STVInput::kGamePadPointer);
    // Read in the very next frame: unlike the touch-pad mode, this setter starts no discard.
    PushMotion(640, 360, 0, 0);
    RunFrame();
    EndFrame();
    m_Input->SetJoystickPosition(1, 0, 1.0f);
    // InputProcess moves the pointer before ProcessInput updates the axis, so this frame still
    // works with the old value 0 and the next one is the first to move.
    RunFrame(); // "Horizontal" reads 1 from now on
    EndFrame();
    RunFrame(0.01);
    // Delta = h x width x elapsed = 1 x 1280 x 0.01.
    EXPECT_NEAR(m_Input->GetMouseDelta().x, 12.8f, 1e-3f);
    EXPECT_NEAR(m_Input->GetMousePosition().x, 640.0f + 12.8f, 1e-2f);
    EndFrame();
    // Button 0 of the gamepad acts as "mouse 0".
    m_Input->SetKeyState(350, true);
    RunFrame();
    EXPECT_TRUE(m_Input->GetKeyDown(323));
    EndFrame();
    m_Input->SetKeyState(350, false);
    RunFrame();
    EXPECT_TRUE(m_Input->GetKeyUp(323));
}

using STVInputModes = STVInputTest;

TEST_F(STVInputModes, TouchPadModesFollowTheHostsKinds)
{
    struct Case
    {
        std::vector<int> kinds;
        int mode;
        bool accepted;
        int remoteType;
    };
    // Mode 2 is accepted with kind 3 or kind 7, mode 1 is refused with only 8 and 9, and mode 5 is
    // refused whatever the host offers. In the remote type, 8 and 9 outrank 7.
    const Case cases[] = {
        {{}, 1, false, 0}, {{}, 2, false, 0},     {{7}, 1, true, 1},          {{3}, 2, true, 0},
        {{7}, 2, true, 1}, {{8, 9}, 1, false, 2}, {{3, 7, 8, 9}, 2, true, 2}, {{3, 7}, 5, false, 1},
    };
    for (const Case& c : cases)
    {
        STVInput::SetTouchPadMode(0);
        TVHostControl_SetAvailableKinds(c.kinds.data(), static_cast<int>(c.kinds.size()));
        EXPECT_EQ(STVInput::GetRemoteControllerType(), c.remoteType);
        EXPECT_EQ(STVInput::SetTouchPadMode(c.mode), c.accepted) << c.mode;
        EXPECT_EQ(STVInput::GetTouchPadMode(), c.accepted ? c.mode : 0) << c.mode;
        // No frame has run since the mode was set to 0, so the full count of ten stands even after
        // a refusal.
        EXPECT_EQ(GetSTVInputState().flushCounter, 10);
    }
    SetKinds({3});
    STVInput::SetTouchPadMode(0);
    ASSERT_TRUE(STVInput::SetTouchPadMode(2));
    EXPECT_TRUE(TVHostControl_IsKindEnabled(3));
    EXPECT_TRUE(TVHostControl_IsTouchStarted());
    EXPECT_TRUE(STVInput::SetTouchPadMode(2));
    TVHostControl_SetEventManagerPresent(0);
    EXPECT_FALSE(STVInput::SetTouchPadMode(1));
    EXPECT_EQ(STVInput::GetRemoteControllerType(), 0);
}

TEST_F(STVInputModes, GestureModesAndGestureState)
{
    SetKinds({3, 6});
    STVInput::SetGestureMode(1);
    EXPECT_EQ(STVInput::GetGestureMode(), 1);
    EXPECT_TRUE(TVHostControl_IsTouchStarted());
    STVInput::SetGestureMode(2);
    EXPECT_EQ(STVInput::GetGestureMode(), 2);
    EXPECT_TRUE(TVHostControl_IsKindEnabled(6));
    STVInput::SetGestureMode(0);
    EXPECT_FALSE(TVHostControl_IsKindEnabled(3));
    EXPECT_FALSE(TVHostControl_IsKindEnabled(6));
    SetKinds({});
    STVInput::SetGestureMode(2);
    // The setter returns nothing, so a refusal shows only in the mode staying 0.
    EXPECT_EQ(STVInput::GetGestureMode(), 0);

    EXPECT_TRUE(STVInput::GetGestureWorking());
    TVHostControl_SetGestureState(1);
    EXPECT_FALSE(STVInput::GetGestureWorking());
    // Both queries above must have given back the gesture instance they took from the host.
    EXPECT_EQ(TVHostControl_GetGestureInstancesHeld(), 0);
}

TEST_F(STVInputModes, ShutdownPutsEveryModeBack)
{
    SetKinds({3, 6, 7});
    ASSERT_TRUE(STVInput::SetTouchPadMode(1));
    STVInput::SetGestureMode(2);
    STVInput::SetGamePadMode(1);
    InputShutdown();
    EXPECT_EQ(STVInput::GetTouchPadMode(), 0);
    EXPECT_EQ(STVInput::GetGestureMode(), 0);
    EXPECT_EQ(STVInput::GetGamePadMode(), 0);
    EXPECT_FALSE(TVHostControl_IsKindEnabled(6));
    EXPECT_FALSE(TVHostControl_IsKindEnabled(7));
    // TearDown shuts the input down again, so it is started once more to keep the calls paired.
    InputInit();
}
} // namespace
