/*
 * Exercises the gamepad library's client interface from a single thread, with the GamepadControl
 * functions playing the hardware. A test plugs a device into a slot, opens it by its ID through
 * the manager, then injects events and reads them back from the handle. Plugged devices and open
 * handles are state shared inside the library, so the fixture resets it before creating the
 * manager and again after destroying it. Other tests cover loading the library by name, the
 * connection callback and the manager's lifetime.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <dlfcn.h>
#include <string>
#include <vector>

#include "Platform/Gamepad/GamepadClient.h"
#include "Platform/Gamepad/GamepadControl.h"

namespace
{
class GamepadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GamepadControl_Reset();
        ASSERT_TRUE(Gamepad_Create());
        m_Manager = Gamepad_GetManager();
        ASSERT_NE(m_Manager, nullptr);
    }
    void TearDown() override
    {
        Gamepad_Destroy();
        GamepadControl_Reset();
    }

    IGamepadManager* m_Manager = nullptr;
};

// userData is the test's vector of pairs; appending keeps the order in which the calls came.
void RecordConnection(int slot, int connected, void* userData)
{
    static_cast<std::vector<std::pair<int, int>>*>(userData)->emplace_back(slot, connected);
}
} // namespace

TEST_F(GamepadTest, PlayerFindsTheLibraryByNameAndItsThreeEntryPoints)
{
    void* library = dlopen("libSefClientGamepad.so", RTLD_LAZY);
    ASSERT_NE(library, nullptr) << dlerror();
    auto create = reinterpret_cast<GamepadCreateFunction>(dlsym(library, "Gamepad_Create"));
    auto getManager = reinterpret_cast<GamepadGetManagerFunction>(dlsym(library, "Gamepad_GetManager"));
    auto destroy = reinterpret_cast<GamepadDestroyFunction>(dlsym(library, "Gamepad_Destroy"));
    ASSERT_NE(create, nullptr);
    ASSERT_NE(getManager, nullptr);
    ASSERT_NE(destroy, nullptr);
    // The same copy as the one the test links: devices plugged here are seen there.
    EXPECT_EQ(getManager(), m_Manager);
    // Gives back only the reference taken by dlopen. The test itself links the library, so it
    // stays loaded for TearDown.
    dlclose(library);
}

TEST_F(GamepadTest, DescribesOpensAndReadsThePluggedDevice)
{
    // Codes 31 and -1 lie outside the accepted codes. They do not make PlugIn fail, but the range
    // checks below expect them to be absent, while 30 is kept.
    const GamepadAxisRange ranges[] = {{0, -128, 127}, {3, 0, 255}, {30, -1, 1}, {31, 0, 1}, {-1, 0, 1}};
    ASSERT_TRUE(GamepadControl_PlugIn(1, "usb-0001", "Test Pad", ranges, 5));
    EXPECT_FALSE(GamepadControl_PlugIn(1, "usb-0002", "Other", nullptr, 0)) << "slot taken";
    EXPECT_FALSE(GamepadControl_PlugIn(3, "usb-0003", "Other", nullptr, 0)) << "no such slot";
    // Slot 2 exists and is free, so the refusal can only come from the 256-character ID.
    EXPECT_FALSE(GamepadControl_PlugIn(2, std::string(256, 'x').c_str(), "Long", nullptr, 0))
        << "id too long";

    GamepadDeviceInfo info;
    EXPECT_FALSE(m_Manager->GetDeviceInfo(0, &info));
    EXPECT_FALSE(m_Manager->GetDeviceInfo(-1, &info));
    EXPECT_FALSE(m_Manager->GetDeviceInfo(3, &info));
    ASSERT_TRUE(m_Manager->GetDeviceInfo(1, &info));
    EXPECT_STREQ(info.m_ID, "usb-0001");
    EXPECT_STREQ(info.m_Name, "Test Pad");

    EXPECT_EQ(m_Manager->OpenDevice("usb-9999"), nullptr);
    IGamepadDevice* device = m_Manager->OpenDevice(info.m_ID);
    ASSERT_NE(device, nullptr);

    struct RangeCase
    {
        int code;
        bool present;
        int32_t minimum, maximum;
    };
    // A device plugged with its own ranges has no others: code 1 was not listed and is refused.
    // The limits are compared only where a range is present.
    for (const RangeCase& c :
         {RangeCase{0, true, -128, 127}, RangeCase{3, true, 0, 255}, RangeCase{30, true, -1, 1},
          RangeCase{1, false, 0, 0}, RangeCase{31, false, 0, 0}, RangeCase{-1, false, 0, 0}})
    {
        int32_t minimum = 0, maximum = 0;
        EXPECT_EQ(device->GetAxisRange(c.code, &minimum, &maximum), c.present) << c.code;
        if (c.present)
        {
            EXPECT_EQ(minimum, c.minimum);
            EXPECT_EQ(maximum, c.maximum);
        }
    }

    // A button value is reduced to pressed or not, so 5 is read back as 1. The axis value -200
    // comes through unchanged although axis 3 was declared as 0 to 255: ranges describe, they do
    // not clamp.
    ASSERT_TRUE(GamepadControl_InjectButton(1, 7, 5));
    ASSERT_TRUE(GamepadControl_InjectAxis(1, 3, -200));
    EXPECT_FALSE(GamepadControl_InjectButton(0, 1, 1)) << "empty slot";
    GamepadEvent event;
    ASSERT_EQ(device->ReadEvent(&event, 0), kGamepadReadEvent);
    EXPECT_EQ(event.m_Kind, kGamepadEventButton);
    EXPECT_EQ(event.m_Code, 7);
    EXPECT_EQ(event.m_Value, 1);
    ASSERT_EQ(device->ReadEvent(&event, 0), kGamepadReadEvent);
    EXPECT_EQ(event.m_Kind, kGamepadEventAxis);
    EXPECT_EQ(event.m_Code, 3);
    EXPECT_EQ(event.m_Value, -200);
    // Both events have been taken, so the read waits out its timeout; the reads with timeout 0
    // above still returned what was queued.
    EXPECT_EQ(device->ReadEvent(&event, 10), kGamepadReadTimeout);

    EXPECT_EQ(GamepadControl_GetOpenHandleCount(), 1);
    m_Manager->CloseDevice(device);
    EXPECT_EQ(GamepadControl_GetOpenHandleCount(), 0);
    m_Manager->CloseDevice(device); // a second close is reported, not a double free
}

TEST_F(GamepadTest, DefaultRangesQueueBoundAndStaleHandlesAfterReplug)
{
    ASSERT_TRUE(GamepadControl_PlugIn(0, "pad", "Pad", nullptr, 0));
    IGamepadDevice* device = m_Manager->OpenDevice("pad");
    ASSERT_NE(device, nullptr);
    int32_t minimum = 0, maximum = 0;
    // Without a range table the device gets default axes with the full 16-bit range; 5 is the last
    // code accepted.
    EXPECT_TRUE(device->GetAxisRange(5, &minimum, &maximum));
    EXPECT_EQ(minimum, -32768);
    EXPECT_EQ(maximum, 32767);
    EXPECT_FALSE(device->GetAxisRange(6, &minimum, &maximum));

    int accepted = 0;
    // The counter doubles as the injected value. Values 0 to 255 fit and the next one is refused,
    // leaving 256; the bound of 1000 makes an unlimited queue fail the test instead of looping
    // forever.
    while (GamepadControl_InjectAxis(0, 1, accepted) && accepted < 1000)
        ++accepted;
    EXPECT_EQ(accepted, 256);

    // Unplugging drops the pending events; the old handle stays closed even when a device returns.
    ASSERT_TRUE(GamepadControl_Unplug(0));
    EXPECT_FALSE(GamepadControl_Unplug(0));
    ASSERT_TRUE(GamepadControl_PlugIn(0, "pad", "Pad", nullptr, 0));
    // Gives the new device a waiting event, so the old handle would have something to read if it
    // were wrongly tied to the slot or the ID. Only the fresh handle may receive it.
    ASSERT_TRUE(GamepadControl_InjectButton(0, 1, 1));
    GamepadEvent event;
    EXPECT_EQ(device->ReadEvent(&event, 0), kGamepadReadClosed);
    EXPECT_FALSE(device->GetAxisRange(0, &minimum, &maximum));
    IGamepadDevice* fresh = m_Manager->OpenDevice("pad");
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->ReadEvent(&event, 0), kGamepadReadEvent);
    // A handle whose device is gone still has to be closed by its owner.
    m_Manager->CloseDevice(device);
    // Gamepad_Destroy in TearDown closes the handle still open.
}

TEST_F(GamepadTest, ConnectionCallbackSeesPlugAndUnplugUntilUnregistered)
{
    std::vector<std::pair<int, int>> seen;
    m_Manager->SetConnectionCallback(RecordConnection, &seen);
    GamepadControl_PlugIn(2, "a", "A", nullptr, 0);
    GamepadControl_Unplug(2);
    m_Manager->SetConnectionCallback(nullptr, nullptr);
    // Plugged after unregistering, so it must not add a third pair to the expected plug (2, 1) and
    // unplug (2, 0).
    GamepadControl_PlugIn(2, "a", "A", nullptr, 0);
    const std::vector<std::pair<int, int>> expected = {{2, 1}, {2, 0}};
    EXPECT_EQ(seen, expected);
}

TEST_F(GamepadTest, ManagerIsNullBeforeCreateAndAfterDestroy)
{
    Gamepad_Destroy();
    EXPECT_EQ(Gamepad_GetManager(), nullptr);
    Gamepad_Destroy(); // unpaired: nothing happens
    // Pairs with the Gamepad_Destroy in TearDown, since the one from SetUp has been used up above.
    ASSERT_TRUE(Gamepad_Create());
    EXPECT_NE(Gamepad_GetManager(), nullptr);
}
