/*
 * Changes the slot array that the player's handles read from. Plugging and unplugging update a
 * slot under its mutex, release it, and then report through the manager's connection callback.
 * Injected events join the slot's queue and wake the threads waiting in ReadEvent; they are
 * refused unless a device is plugged in first.
 */
#include "Platform/Gamepad/GamepadControl.h"

#include <cstring>

#include "Platform/Gamepad/GamepadManager.h"
#include "Platform/Gamepad/GamepadSlot.h"

namespace
{
GamepadSlot* FindSlot(int slot)
{
    return slot >= 0 && slot < IGamepadManager::kSlotCount ? &GetGamepadSlots()[slot] : nullptr;
}

// Refuses text that would lose its terminator: 255 characters fit a 256-byte identifier, 256 do
// not.
bool CopyText(char* destination, size_t size, const char* text)
{
    if (text == nullptr || std::strlen(text) >= size)
        return false;
    std::memset(destination, 0, size);
    std::memcpy(destination, text, std::strlen(text));
    return true;
}

int Inject(int slotIndex, GamepadEventKind kind, int code, int32_t value)
{
    GamepadSlot* slot = FindSlot(slotIndex);
    if (slot == nullptr)
        return 0;
    std::lock_guard<std::mutex> lock(slot->m_Mutex);
    if (!slot->m_Plugged || !slot->Push(GamepadEvent{kind, code, value}))
        return 0;
    // Readers of several handles and a closing handle share this condition variable, so waking
    // just one thread could pick one that has no use for the event.
    slot->m_Changed.notify_all();
    return 1;
}
} // namespace

int GamepadControl_PlugIn(int slotIndex, const char* id, const char* name, const GamepadAxisRange* ranges,
                          int rangeCount)
{
    GamepadSlot* slot = FindSlot(slotIndex);
    if (slot == nullptr)
        return 0;
    {
        std::lock_guard<std::mutex> lock(slot->m_Mutex);
        if (slot->m_Plugged)
            return 0;
        // Filled as a local, so a text that does not fit leaves the slot's description as it was.
        GamepadDeviceInfo info;
        if (!CopyText(info.m_ID, sizeof(info.m_ID), id) || !CopyText(info.m_Name, sizeof(info.m_Name), name))
            return 0;
        slot->m_Info = info;
        for (int code = 0; code < GamepadSlot::kAxisCodeCount; ++code)
        {
            // When ranges are given, the axes start absent and the loop below enables the listed
            // codes; a non-null list with count 0 gives a device without axes.
            slot->m_HasAxis[code] = ranges == nullptr && code < 6;
            slot->m_AxisMin[code] = -32768;
            slot->m_AxisMax[code] = 32767;
        }
        for (int i = 0; ranges != nullptr && i < rangeCount; ++i)
        {
            const int code = ranges[i].code;
            if (code < 0 || code >= GamepadSlot::kAxisCodeCount)
                continue;
            slot->m_HasAxis[code] = true;
            slot->m_AxisMin[code] = ranges[i].minimum;
            slot->m_AxisMax[code] = ranges[i].maximum;
        }
        slot->Clear();
        slot->m_Plugged = true;
        ++slot->m_Generation;
    }
    GetGamepadManager().NotifyConnection(slotIndex, true);
    return 1;
}

int GamepadControl_Unplug(int slotIndex)
{
    GamepadSlot* slot = FindSlot(slotIndex);
    if (slot == nullptr)
        return 0;
    {
        std::lock_guard<std::mutex> lock(slot->m_Mutex);
        if (!slot->m_Plugged)
            return 0;
        slot->m_Plugged = false;
        // Changed before the wake-up, so a woken reader finds its handle outdated even if another
        // device is plugged in at once.
        ++slot->m_Generation;
        slot->Clear();
        slot->m_Changed.notify_all();
    }
    GetGamepadManager().NotifyConnection(slotIndex, false);
    return 1;
}

int GamepadControl_InjectButton(int slot, int code, int pressed)
{
    return Inject(slot, kGamepadEventButton, code, pressed != 0 ? 1 : 0);
}

int GamepadControl_InjectAxis(int slot, int code, int32_t value)
{
    return Inject(slot, kGamepadEventAxis, code, value);
}

void GamepadControl_Reset(void)
{
    // Dropped first, so the unplugs below are not reported.
    GetGamepadManager().SetConnectionCallback(nullptr, nullptr);
    for (int slot = 0; slot < IGamepadManager::kSlotCount; ++slot)
        GamepadControl_Unplug(slot);
}

int GamepadControl_GetOpenHandleCount(void)
{
    return GetGamepadManager().GetOpenHandleCount();
}
