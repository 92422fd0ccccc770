// Joystick devices feeding the gamepad slots, with FIFOs standing in for /dev/input/js*: the device
// records are the Linux joystick interface's, written by the test.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <linux/joystick.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "Platform/Gamepad/GamepadClient.h"
#include "Platform/Gamepad/GamepadControl.h"

namespace
{
// Gives a test one fake joystick: a FIFO named js0 in a temporary folder whose name holds the
// process ID, so that parallel runs do not share it.
class GamepadJoysticks : public testing::Test
{
protected:
    void SetUp() override
    {
        GamepadControl_Reset();
        m_Folder = std::filesystem::temp_directory_path() / ("zelta-js-" + std::to_string(getpid()));
        std::filesystem::create_directories(m_Folder);
        m_Path = (m_Folder / "js0").string();
        ASSERT_EQ(mkfifo(m_Path.c_str(), 0600), 0);
        // Held open for writing first, so the library's reader never sees an end of file it did not ask for.
        m_Writer = open(m_Path.c_str(), O_RDWR | O_NONBLOCK);
        // On Linux, O_RDWR opens a FIFO at once; a non-blocking O_WRONLY open would fail while
        // nobody reads.
        ASSERT_GE(m_Writer, 0);
        // Set before Gamepad_Create so that the library starts with it; number 0 in place of %d
        // gives the FIFO made above.
        setenv("ZELTA_GAMEPAD_JOYSTICKS", (m_Folder / "js%d").c_str(), 1);
        ASSERT_TRUE(Gamepad_Create());
        m_Manager = Gamepad_GetManager();
    }
    void TearDown() override
    {
        // The library goes first, while the FIFO and its writer still exist.
        Gamepad_Destroy();
        unsetenv("ZELTA_GAMEPAD_JOYSTICKS");
        if (m_Writer >= 0)
            close(m_Writer);
        GamepadControl_Reset();
        std::filesystem::remove_all(m_Folder);
    }

    // Sends one whole record. It is far smaller than PIPE_BUF, so the pipe takes it in one piece
    // and the reader cannot see half an event.
    void Write(uint8_t type, uint8_t number, int16_t value)
    {
        js_event event = {};
        event.type = type;
        event.number = number;
        event.value = value;
        ASSERT_EQ(write(m_Writer, &event, sizeof(event)), static_cast<ssize_t>(sizeof(event)));
    }

    // Polls up to 500 times, 10 ms apart, so a condition that never holds fails after about five
    // seconds.
    template <class Condition>
    static bool WaitFor(Condition condition)
    {
        for (int i = 0; i < 500; ++i)
        {
            if (condition())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    std::filesystem::path m_Folder;
    std::string m_Path;
    int m_Writer = -1;
    IGamepadManager* m_Manager = nullptr;
};

TEST_F(GamepadJoysticks, DeviceIsPluggedAndItsEventsReachTheSlot)
{
    GamepadDeviceInfo info;
    // Polled, because the device may appear some time after Gamepad_Create has returned.
    ASSERT_TRUE(WaitFor([&] { return m_Manager->GetDeviceInfo(0, &info); }));
    EXPECT_STREQ(info.m_ID, m_Path.c_str());
    // A FIFO answers no joystick ioctl: the name and axis count fall back.
    EXPECT_STREQ(info.m_Name, "Joystick 0");
    EXPECT_FALSE(m_Manager->GetDeviceInfo(1, &info));
    IGamepadDevice* device = m_Manager->OpenDevice(m_Path.c_str());
    ASSERT_NE(device, nullptr);
    int32_t low = 0, high = 0;
    // With the fallback count, axis 7 is still accepted and axis 8 is not.
    ASSERT_TRUE(device->GetAxisRange(7, &low, &high));
    EXPECT_EQ(low, -32767);
    EXPECT_EQ(high, 32767);
    EXPECT_FALSE(device->GetAxisRange(8, &low, &high));

    // The Linux driver adds JS_EVENT_INIT to the records that report a control's initial state;
    // they must arrive as ordinary events, here button 2 with value 0.
    Write(JS_EVENT_BUTTON | JS_EVENT_INIT, 2, 0);
    Write(JS_EVENT_BUTTON, 3, 1);
    Write(JS_EVENT_AXIS, 1, -32767);
    GamepadEvent event;
    ASSERT_EQ(device->ReadEvent(&event, 5000), kGamepadReadEvent);
    EXPECT_EQ(event.m_Kind, kGamepadEventButton);
    EXPECT_EQ(event.m_Code, 2);
    EXPECT_EQ(event.m_Value, 0);
    ASSERT_EQ(device->ReadEvent(&event, 5000), kGamepadReadEvent);
    EXPECT_EQ(event.m_Code, 3);
    EXPECT_EQ(event.m_Value, 1);
    ASSERT_EQ(device->ReadEvent(&event, 5000), kGamepadReadEvent);
    EXPECT_EQ(event.m_Kind, kGamepadEventAxis);
    EXPECT_EQ(event.m_Code, 1);
    EXPECT_EQ(event.m_Value, -32767);

    // The device going away unplugs the slot.
    close(m_Writer);
    // Keeps TearDown from closing the descriptor a second time.
    m_Writer = -1;
    EXPECT_EQ(device->ReadEvent(&event, 5000), kGamepadReadClosed);
    m_Manager->CloseDevice(device);
    EXPECT_TRUE(WaitFor([&] { return !m_Manager->GetDeviceInfo(0, &info); }));
}

TEST(GamepadJoystickSetting, MalformedPatternsAreIgnored)
{
    // An accepted pattern has exactly one %d and no other conversion. These have none, a %s, two
    // of them, and an extra %n.
    for (const char* setting : {"/tmp/js", "/tmp/js%s", "/tmp/%d/js%d", "%n%d"})
    {
        setenv("ZELTA_GAMEPAD_JOYSTICKS", setting, 1);
        ASSERT_TRUE(Gamepad_Create());
        GamepadDeviceInfo info;
        // Absence cannot be waited for, so a wrongly accepted pattern gets a little time to show
        // up as a device.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_FALSE(Gamepad_GetManager()->GetDeviceInfo(0, &info)) << setting;
        Gamepad_Destroy();
    }
    unsetenv("ZELTA_GAMEPAD_JOYSTICKS");
}
} // namespace
