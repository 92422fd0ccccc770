/*
 * Reads a slot's axis ranges and events on behalf of one handle, with all state guarded by the
 * slot's mutex. Handles on the same slot share one queue, so an event goes to a single reader.
 * Closing sets a flag, wakes the waiters and blocks until the reader count is zero, after which
 * the handle can be freed.
 */
#include "Platform/Gamepad/GamepadDevice.h"

#include <chrono>

bool GamepadDevice::GetAxisRange(int code, int32_t* minimum, int32_t* maximum)
{
    std::lock_guard<std::mutex> lock(m_Slot.m_Mutex);
    if (IsGone() || code < 0 || code >= GamepadSlot::kAxisCodeCount || !m_Slot.m_HasAxis[code])
        return false;
    if (minimum != nullptr)
        *minimum = m_Slot.m_AxisMin[code];
    if (maximum != nullptr)
        *maximum = m_Slot.m_AxisMax[code];
    return true;
}

int GamepadDevice::ReadEvent(GamepadEvent* event, int timeoutMs)
{
    std::unique_lock<std::mutex> lock(m_Slot.m_Mutex);
    ++m_Readers;
    // Fixed once, so wake-ups that bring no event do not extend the wait.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    int result = kGamepadReadTimeout;
    for (;;)
    {
        // Checked before the queue, so a stale handle cannot take events meant for a newly plugged
        // device.
        if (IsGone())
        {
            result = kGamepadReadClosed;
            break;
        }
        GamepadEvent next;
        if (m_Slot.Pop(&next))
        {
            if (event != nullptr)
                *event = next;
            result = kGamepadReadEvent;
            break;
        }
        if (timeoutMs < 0)
            m_Slot.m_Changed.wait(lock);
        else if (m_Slot.m_Changed.wait_until(lock, deadline) == std::cv_status::timeout)
        {
            // One last look: the wake-up may have raced with the deadline.
            if (IsGone())
                result = kGamepadReadClosed;
            else if (m_Slot.Pop(&next))
            {
                if (event != nullptr)
                    *event = next;
                result = kGamepadReadEvent;
            }
            break;
        }
    }
    --m_Readers;
    // The last reader to leave wakes CloseAndWaitForReaders.
    if (m_Closed && m_Readers == 0)
        m_Slot.m_Changed.notify_all();
    return result;
}

void GamepadDevice::CloseAndWaitForReaders()
{
    std::unique_lock<std::mutex> lock(m_Slot.m_Mutex);
    m_Closed = true;
    m_Slot.m_Changed.notify_all();
    // Waiting releases the mutex, which the readers need in order to leave.
    m_Slot.m_Changed.wait(lock, [this] { return m_Readers == 0; });
}
