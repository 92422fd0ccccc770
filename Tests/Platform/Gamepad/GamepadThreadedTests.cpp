/*
 * Checks the gamepad library where threads meet: a reader inside ReadEvent while the device is
 * unplugged or its handle closed, and a connection callback being removed while devices come and
 * go. The fixture plugs one pad and opens it, a second thread reads or plugs, and the test thread
 * waits on atomic counters before taking the next step. Those waits fix the order of events, so
 * the final counts are exact.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "Platform/Gamepad/GamepadClient.h"
#include "Platform/Gamepad/GamepadControl.h"

namespace
{
class GamepadThreadedTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GamepadControl_Reset();
        ASSERT_TRUE(Gamepad_Create());
        m_Manager = Gamepad_GetManager();
        ASSERT_TRUE(GamepadControl_PlugIn(0, "pad-0", "Pad", nullptr, 0));
        m_Device = m_Manager->OpenDevice("pad-0");
        ASSERT_NE(m_Device, nullptr);
    }
    void TearDown() override
    {
        Gamepad_Destroy();
        GamepadControl_Reset();
    }

    IGamepadManager* m_Manager = nullptr;
    IGamepadDevice* m_Device = nullptr;
};

// Reads until the device goes away; counts the events and sums their values.
struct Reader
{
    IGamepadDevice* m_Device;
    int m_Timeout;
    std::atomic<int> m_Events{0};
    std::atomic<long> m_Sum{0};
    std::atomic<int> m_LastResult{99};

    // Only a closed result ends the loop; a timeout just leads to the next read.
    void Run()
    {
        GamepadEvent event;
        for (;;)
        {
            const int result = m_Device->ReadEvent(&event, m_Timeout);
            if (result == kGamepadReadClosed)
            {
                m_LastResult = result;
                return;
            }
            if (result == kGamepadReadEvent)
            {
                // Added before the event is counted, so a thread that sees 100 events also sees
                // their full sum.
                m_Sum += event.m_Value;
                ++m_Events;
            }
        }
    }
};
} // namespace

TEST_F(GamepadThreadedTest, BlockedReaderWakesOnUnplug)
{
    Reader reader{m_Device, -1};
    std::thread thread(&Reader::Run, &reader);
    for (int i = 1; i <= 100; ++i)
    {
        // The event queue is bounded, so a refused injection is tried again until the reader has
        // made room.
        while (!GamepadControl_InjectAxis(0, 2, i))
            std::this_thread::yield();
    }
    // Unplugging drops pending events, so all must have been read first for the sum 1 + 2 + ... +
    // 100 = 5050 to hold.
    while (reader.m_Events.load() < 100)
        std::this_thread::yield();
    ASSERT_TRUE(GamepadControl_Unplug(0));
    thread.join(); // hangs here if the read does not wake
    EXPECT_EQ(reader.m_LastResult.load(), kGamepadReadClosed);
    EXPECT_EQ(reader.m_Sum.load(), 5050);
}

TEST_F(GamepadThreadedTest, CloseWakesTheReaderAndWaitsForIt)
{
    Reader reader{m_Device, -1};
    std::thread thread(&Reader::Run, &reader);
    ASSERT_TRUE(GamepadControl_InjectButton(0, 1, 1));
    // Proves that the reader is running before the close; a thread that started later would call
    // ReadEvent on a freed handle.
    while (reader.m_Events.load() < 1)
        std::this_thread::yield();
    // Frees the handle only once the reader has left ReadEvent (ASan reports a use after free otherwise).
    m_Manager->CloseDevice(m_Device);
    thread.join();
    EXPECT_EQ(reader.m_LastResult.load(), kGamepadReadClosed);
    EXPECT_EQ(GamepadControl_GetOpenHandleCount(), 0);
}

TEST_F(GamepadThreadedTest, ReaderWithTimeoutStopsOnItsOwnFlagBeforeClose)
{
    // The player's order: clear the running flag, join the reader, then close the device.
    std::atomic<bool> running{true};
    std::atomic<int> events{0};
    std::thread thread(
        [&]
        {
            GamepadEvent event;
            while (running.load())
            {
                // The short timeout brings the loop back to the running flag, since clearing the
                // flag does not wake a blocked read.
                if (m_Device->ReadEvent(&event, 5) == kGamepadReadEvent)
                    ++events;
            }
        });
    ASSERT_TRUE(GamepadControl_InjectButton(0, 3, 1));
    while (events.load() < 1)
        std::this_thread::yield();
    running = false;
    thread.join();
    m_Manager->CloseDevice(m_Device);
    EXPECT_EQ(events.load(), 1);
}

TEST_F(GamepadThreadedTest, ConnectionCallbackRacesWithUnregistering)
{
    std::atomic<int> calls{0};
    // The lambda captures nothing, so it converts to the plain function pointer the manager takes;
    // the counter travels as userData.
    auto callback = [](int, int, void* userData) { ++*static_cast<std::atomic<int>*>(userData); };
    m_Manager->SetConnectionCallback(callback, &calls);
    std::thread plugger(
        []
        {
            for (int i = 0; i < 200; ++i)
            {
                GamepadControl_PlugIn(1, "pad-1", "Pad", nullptr, 0);
                GamepadControl_Unplug(1);
            }
        });
    // Makes sure the callback is really in use when it is removed; the 200 rounds offer up to 400
    // calls.
    while (calls.load() < 10)
        std::this_thread::yield();
    m_Manager->SetConnectionCallback(nullptr, nullptr);
    // Once unregistering has returned, no call is in progress or still to come.
    const int afterUnregister = calls.load();
    // The plugger finishes its remaining rounds before the comparison, so a call made after
    // unregistering would show up in the count.
    plugger.join();
    EXPECT_EQ(calls.load(), afterUnregister);
}
