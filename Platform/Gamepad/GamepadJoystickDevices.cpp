/*
 * Runs one background thread that carries joystick input into the gamepad slots through the same
 * control functions the tests use. The thread owns its descriptors: it opens absent devices, polls
 * the open ones, forwards their events, and unplugs a slot when its device fails. Start and stop
 * are serialised by a mutex the thread itself does not take, so stopping can join it while holding
 * that mutex.
 */
#include "Platform/Gamepad/GamepadJoystickDevices.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <linux/joystick.h>
#include <mutex>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <thread>
#include <unistd.h>

#include "Platform/Gamepad/GamepadClient.h"
#include "Platform/Gamepad/GamepadControl.h"

namespace
{
constexpr int kSlots = IGamepadManager::kSlotCount;
// The Linux joystick interface reports axes in -32767..32767.
constexpr int32_t kAxisLimit = 32767;
constexpr int kAxisCodes = 31;

struct Device
{
    // -1 means this thread has nothing plugged into the slot.
    int fd = -1;
    std::string path;
};

std::mutex s_Mutex; // guards s_Thread against concurrent start and stop
std::thread s_Thread;
std::atomic<bool> s_Stop{false};

// The path pattern, or "" when none is set or it is not a pattern of one "%d".
std::string ReadPattern()
{
    const char* setting = std::getenv("ZELTA_GAMEPAD_JOYSTICKS");
    if (setting == nullptr || setting[0] == '\0')
        return "";
    const std::string pattern = std::strcmp(setting, "1") == 0 ? "/dev/input/js%d" : setting;
    const size_t first = pattern.find('%');
    // Accepts "/tmp/pads/js%d" but refuses "/tmp/%s" and "/tmp/%d/js%d".
    if (first == std::string::npos || pattern.compare(first, 2, "%d") != 0 ||
        pattern.find('%', first + 1) != std::string::npos)
    {
        std::fprintf(stderr, "ZELTA_GAMEPAD_JOYSTICKS must be 1 or a path with one %%d: '%s' ignored\n",
                     setting);
        return "";
    }
    return pattern;
}

std::string SlotPath(const std::string& pattern, int slot)
{
    const size_t at = pattern.find("%d");
    // Plain text replacement: "/tmp/pads/js%d" with slot 2 gives "/tmp/pads/js2".
    return pattern.substr(0, at) + std::to_string(slot) + pattern.substr(at + 2);
}

void TryOpen(Device& device, int slot)
{
    // Non-blocking, so that Drain can read until nothing is left without stalling the other slots.
    const int fd = open(device.path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return;
    char name[128] = {};
    // The size passed leaves the last byte zero, so a long name stays terminated.
    if (ioctl(fd, JSIOCGNAME(sizeof(name) - 1), name) < 0 || name[0] == '\0')
        std::snprintf(name, sizeof(name), "Joystick %d", slot);
    uint8_t axes = 0;
    if (ioctl(fd, JSIOCGAXES, &axes) < 0)
        axes = 8;
    GamepadAxisRange ranges[kAxisCodes];
    // Axes beyond code 30 get no range, as a slot holds 31 axis codes.
    const int count = axes < kAxisCodes ? axes : kAxisCodes;
    for (int code = 0; code < count; ++code)
        ranges[code] = {code, -kAxisLimit, kAxisLimit};
    if (!GamepadControl_PlugIn(slot, device.path.c_str(), name, ranges, count))
    {
        // The slot is taken (a test plugged a pad there) or the path is too long for an identifier.
        close(fd);
        // The descriptor stays -1, so Run tries this slot again later.
        return;
    }
    device.fd = fd;
}

void Close(Device& device, int slot)
{
    // Also protects a pad that someone else plugged into this slot: it is not unplugged here.
    if (device.fd < 0)
        return;
    close(device.fd);
    device.fd = -1;
    GamepadControl_Unplug(slot);
}

// Reads what is waiting; false when the device went away.
bool Drain(Device& device, int slot)
{
    js_event events[32];
    for (;;)
    {
        const ssize_t got = read(device.fd, events, sizeof(events));
        // EAGAIN means the queue is drained; after EINTR the next poll reports whatever is still
        // waiting. Other errors count as a lost device.
        if (got < 0)
            return errno == EAGAIN || errno == EINTR;
        if (got == 0)
            return false;
        const size_t count = static_cast<size_t>(got) / sizeof(js_event);
        for (size_t i = 0; i < count; ++i)
        {
            // The first events after opening carry the initial state; they count like any other.
            const uint8_t type = events[i].type & ~JS_EVENT_INIT;
            if (type == JS_EVENT_BUTTON)
                GamepadControl_InjectButton(slot, events[i].number, events[i].value);
            else if (type == JS_EVENT_AXIS)
                GamepadControl_InjectAxis(slot, events[i].number, events[i].value);
        }
    }
}

void Run(std::string pattern)
{
    Device devices[kSlots];
    for (int slot = 0; slot < kSlots; ++slot)
        devices[slot].path = SlotPath(pattern, slot);
    int ticks = 0;
    while (!s_Stop.load())
    {
        // Absent devices are looked for again about once a second.
        if (ticks++ % 20 == 0)
            for (int slot = 0; slot < kSlots; ++slot)
                if (devices[slot].fd < 0)
                    TryOpen(devices[slot], slot);
        pollfd fds[kSlots];
        int slotOf[kSlots];
        nfds_t used = 0;
        for (int slot = 0; slot < kSlots; ++slot)
            if (devices[slot].fd >= 0)
            {
                fds[used] = {devices[slot].fd, POLLIN, 0};
                // Maps the packed poll entries back to slots: with only slot 2 open, entry 0
                // belongs to slot 2.
                slotOf[used++] = slot;
            }
        if (used == 0)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            continue;
        }
        // The timeout bounds how long a stop request goes unnoticed.
        if (poll(fds, used, 50) <= 0)
            continue;
        // Tests for any flag, since poll also reports errors and hang-ups that were not asked for;
        // the read in Drain then decides whether the device is gone.
        for (nfds_t i = 0; i < used; ++i)
            if (fds[i].revents != 0 && !Drain(devices[slotOf[i]], slotOf[i]))
                Close(devices[slotOf[i]], slotOf[i]);
    }
    for (int slot = 0; slot < kSlots; ++slot)
        Close(devices[slot], slot);
}
} // namespace

void StartJoystickDevices()
{
    std::lock_guard<std::mutex> lock(s_Mutex);
    if (s_Thread.joinable())
        return;
    std::string pattern = ReadPattern();
    if (pattern.empty())
        return;
    // Cleared before the thread starts; left set by an earlier stop, it would end Run immediately.
    s_Stop.store(false);
    s_Thread = std::thread(Run, std::move(pattern));
}

void StopJoystickDevices()
{
    std::lock_guard<std::mutex> lock(s_Mutex);
    if (!s_Thread.joinable())
        return;
    s_Stop.store(true);
    // Run unplugs its devices before it returns, so they are gone once the join completes.
    s_Thread.join();
}
