// The gamepads through the real client library, with one reader thread per plugged pad.
#include "PlatformDependent/STVPlayer/STVGamepad.h"

#include <chrono>
#include <future>
#include <thread>

#include "Tests/PlatformDependent/STVPlayer/STVInputTestSupport.h"

namespace
{
class STVGamepadThreaded : public STVInputTest
{
protected:
    // Runs input passes until the condition holds (the reader threads deliver asynchronously); the
    // frame's key edges are cleared after each check.
    template <class Condition>
    bool PassUntil(Condition condition, double seconds = 5.0)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < deadline)
        {
            InputProcess();
            const bool met = condition();
            m_Input->InputEndFrame();
            if (met)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }

    static void PlugWithRanges(int slot, const char* id, const char* name, int32_t r1, int32_t r2)
    {
        GamepadAxisRange ranges[31];
        for (int code = 0; code < 31; ++code)
            ranges[code] = {code, r1, r2};
        ASSERT_TRUE(GamepadControl_PlugIn(slot, id, name, ranges, 31));
    }
};

TEST_F(STVGamepadThreaded, ButtonsAndAxesOfTwoPads)
{
    // Ranges are reported for codes 0..30 too; only 0..27 have a place in a slot.
    PlugWithRanges(0, "pad-a", "Pad A", -32768, 32767);
    PlugWithRanges(1, "pad-b", "Pad B", 0, 255);
    STVGamepad* gamepad = GetSTVGamepad();
    ASSERT_NE(gamepad, nullptr);
    ASSERT_TRUE(gamepad->HasLibrary());
    ASSERT_TRUE(PassUntil([&] { return gamepad->IsSlotRunning(0) && gamepad->IsSlotRunning(1); }));
    JoystickNameList names;
    GetJoystickNames(names);
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0], "Pad A");
    EXPECT_EQ(names[1], "Pad B");

    // Device button 6 is engine button 10: slot 0 is joystick 1 (key 350 + 10), and any joystick 340.
    ASSERT_TRUE(GamepadControl_InjectButton(0, 6, 1));
    ASSERT_TRUE(PassUntil([&] { return m_Input->GetKey(360); }));
    EXPECT_TRUE(m_Input->GetKey(340));
    // Device axis 3 is engine axis 5.
    ASSERT_TRUE(GamepadControl_InjectAxis(0, 3, 32767));
    ASSERT_TRUE(PassUntil([&] { return m_Input->GetJoystickPosition(1, 5) > 0.99f; }));
    ASSERT_TRUE(GamepadControl_InjectAxis(0, 3, -32768));
    ASSERT_TRUE(PassUntil([&] { return m_Input->GetJoystickPosition(1, 5) < -0.99f; }));
    // Pad B, 0..255: joystick 2.
    ASSERT_TRUE(GamepadControl_InjectAxis(1, 0, 255));
    ASSERT_TRUE(PassUntil([&] { return m_Input->GetJoystickPosition(2, 0) > 0.99f; }));
    ASSERT_TRUE(GamepadControl_InjectAxis(1, 0, 0));
    ASSERT_TRUE(PassUntil([&] { return m_Input->GetJoystickPosition(2, 0) < -0.99f; }));
    // Codes outside the tables are ignored.
    ASSERT_TRUE(GamepadControl_InjectAxis(1, 30, 255));
    ASSERT_TRUE(GamepadControl_InjectButton(1, 25, 1));

    // "joystick button 10" stays down while either pad holds button 10.
    ASSERT_TRUE(GamepadControl_InjectButton(1, 6, 1));
    ASSERT_TRUE(PassUntil([&] { return m_Input->GetKey(380); }));
    ASSERT_TRUE(GamepadControl_InjectButton(0, 6, 0));
    ASSERT_TRUE(PassUntil([&] { return !m_Input->GetKey(360); }));
    EXPECT_TRUE(m_Input->GetKey(340));
    ASSERT_TRUE(GamepadControl_InjectButton(1, 6, 0));
    ASSERT_TRUE(PassUntil([&] { return !m_Input->GetKey(340); }));
    m_Input->ProcessInput();
    EXPECT_LT(m_Input->GetJoystickPosition(0, 0), -0.99f);
}

TEST_F(STVGamepadThreaded, RescanWhileAReaderWaitsForItsDevice)
{
    // Fault mended: a rescan joined a reader blocked in a device read, so the main thread waited for
    // the device. Readers now read with a timeout and the rescan finishes at once.
    PlugWithRanges(0, "pad-a", "Pad A", -32768, 32767);
    STVGamepad* gamepad = GetSTVGamepad();
    ASSERT_TRUE(PassUntil([&] { return gamepad->IsSlotRunning(0); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(50)); // the reader is now inside its read
    PlugWithRanges(2, "pad-c", "Pad C", 0, 255);
    auto rescan = std::async(std::launch::async, [] { InputProcess(); });
    if (rescan.wait_for(std::chrono::seconds(5)) != std::future_status::ready)
    {
        // Let the blocked reader go so the test can end.
        GamepadControl_Unplug(0);
        rescan.wait();
        FAIL() << "the rescan waited for a device";
    }
    EXPECT_TRUE(gamepad->IsSlotRunning(0));
    EXPECT_TRUE(gamepad->IsSlotRunning(2));
    ASSERT_TRUE(GamepadControl_InjectButton(2, 0, 1));
    // Slot 2 is joystick 3.
    ASSERT_TRUE(PassUntil([&] { return m_Input->GetKey(390); }));
}

TEST_F(STVGamepadThreaded, UnplugReleasesWhatThePadHeld)
{
    PlugWithRanges(0, "pad-a", "Pad A", -32768, 32767);
    STVGamepad* gamepad = GetSTVGamepad();
    ASSERT_TRUE(PassUntil([&] { return gamepad->IsSlotRunning(0); }));
    ASSERT_TRUE(GamepadControl_InjectButton(0, 0, 1));
    ASSERT_TRUE(GamepadControl_InjectAxis(0, 0, 32767));
    ASSERT_TRUE(
        PassUntil([&] { return m_Input->GetKey(350) && m_Input->GetJoystickPosition(1, 0) > 0.99f; }));
    ASSERT_TRUE(GamepadControl_Unplug(0));
    ASSERT_TRUE(PassUntil([&] { return !gamepad->IsSlotRunning(0); }));
    EXPECT_FALSE(m_Input->GetKey(350));
    EXPECT_FALSE(m_Input->GetKey(330));
    EXPECT_EQ(m_Input->GetJoystickPosition(1, 0), 0.0f);
    EXPECT_EQ(GamepadControl_GetOpenHandleCount(), 0);
}

TEST_F(STVGamepadThreaded, HandAndGamepadShareJoystickTwoInTouchPadModeOne)
{
    ASSERT_TRUE(STVInput::SetTouchPadMode(STVInput::kTouchPadJoystick));
    for (int i = 0; i < 10; ++i)
        InputProcess(); // the frames discarded after a mode change
    PlugWithRanges(0, "pad-a", "Pad A", -32768, 32767);
    STVGamepad* gamepad = GetSTVGamepad();
    ASSERT_TRUE(PassUntil([&] { return gamepad->IsSlotRunning(0); }));
    JoystickNameList names;
    GetJoystickNames(names);
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0], "SamsungTV Touchpad");
    // The hand closes: key 370. The pad (joystick 2 in this mode) presses and releases its button 0.
    PushTwoHand(true, 2, 960, 540);
    InputProcess();
    ASSERT_TRUE(m_Input->GetKey(370));
    ASSERT_TRUE(GamepadControl_InjectButton(0, 0, 1));
    ASSERT_TRUE(PassUntil([&] { return GetSTVInputState().padHolds[0]; }));
    ASSERT_TRUE(GamepadControl_InjectButton(0, 0, 0));
    ASSERT_TRUE(PassUntil([&] { return !GetSTVInputState().padHolds[0]; }));
    EXPECT_TRUE(m_Input->GetKey(370));
    m_Input->InputEndFrame();
    PushTwoHand(true, 1, 960, 540);
    InputProcess();
    EXPECT_FALSE(m_Input->GetKey(370));
}

TEST_F(STVGamepadThreaded, ShutdownStopsEveryReader)
{
    PlugWithRanges(0, "pad-a", "Pad A", -32768, 32767);
    PlugWithRanges(1, "pad-b", "Pad B", -32768, 32767);
    ASSERT_TRUE(PassUntil([&] { return GetSTVGamepad()->IsSlotRunning(1); }));
    const auto start = std::chrono::steady_clock::now();
    InputShutdown();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_EQ(GetSTVGamepad(), nullptr);
    EXPECT_EQ(GamepadControl_GetOpenHandleCount(), 0);
    InputInit();
}
} // namespace
