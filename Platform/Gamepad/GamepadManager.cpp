/*
 * Hands out handles on plugged devices and owns them until they are closed. The handle list and
 * the connection callback have separate mutexes, so a slow callback does not hold up opening or
 * closing. A handle leaves the list before its readers are waited for, and is freed after they
 * have left.
 */
#include "Platform/Gamepad/GamepadManager.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

bool GamepadManager::GetDeviceInfo(int slot, GamepadDeviceInfo* info)
{
    if (slot < 0 || slot >= kSlotCount || info == nullptr)
        return false;
    GamepadSlot& target = GetGamepadSlots()[slot];
    std::lock_guard<std::mutex> lock(target.m_Mutex);
    if (!target.m_Plugged)
        return false;
    *info = target.m_Info;
    return true;
}

IGamepadDevice* GamepadManager::OpenDevice(const char* id)
{
    if (id == nullptr)
        return nullptr;
    // If two slots carry the same identifier, the lower one wins.
    for (int i = 0; i < kSlotCount; ++i)
    {
        GamepadSlot& slot = GetGamepadSlots()[i];
        uint64_t generation = 0;
        {
            std::lock_guard<std::mutex> lock(slot.m_Mutex);
            if (!slot.m_Plugged || std::strncmp(slot.m_Info.m_ID, id, sizeof(slot.m_Info.m_ID)) != 0)
                continue;
            // Read under the same lock as the identifier match; if the device is unplugged before
            // the handle is returned, that handle simply reads as closed.
            generation = slot.m_Generation;
        }
        GamepadDevice* device = new GamepadDevice(slot, generation);
        std::lock_guard<std::mutex> lock(m_HandlesMutex);
        m_Handles.push_back(device);
        return device;
    }
    return nullptr;
}

void GamepadManager::CloseDevice(IGamepadDevice* device)
{
    GamepadDevice* handle = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_HandlesMutex);
        auto found = std::find(m_Handles.begin(), m_Handles.end(), device);
        if (found == m_Handles.end())
        {
            // A second close, or a pointer the library never handed out: freeing it would corrupt memory.
            if (device != nullptr)
                std::fprintf(stderr, "Gamepad: CloseDevice of a handle that is not open\n");
            return;
        }
        handle = *found;
        // Erased under the lock, so of two simultaneous closes only one finds the handle and frees
        // it.
        m_Handles.erase(found);
    }
    // Waits without the list's mutex, so other handles can be opened and closed meanwhile.
    handle->CloseAndWaitForReaders();
    delete handle;
}

void GamepadManager::SetConnectionCallback(GamepadConnectionCallback callback, void* userData)
{
    std::lock_guard<std::mutex> lock(m_CallbackMutex);
    m_Callback = callback;
    m_CallbackUserData = userData;
}

void GamepadManager::CloseAllDevices()
{
    // Looks up the list anew on each pass, because CloseDevice locks the same non-recursive mutex
    // and removes the entry itself.
    for (;;)
    {
        GamepadDevice* handle = nullptr;
        {
            std::lock_guard<std::mutex> lock(m_HandlesMutex);
            if (m_Handles.empty())
                return;
            handle = m_Handles.back();
        }
        CloseDevice(handle);
    }
}

int GamepadManager::GetOpenHandleCount()
{
    std::lock_guard<std::mutex> lock(m_HandlesMutex);
    return static_cast<int>(m_Handles.size());
}

void GamepadManager::NotifyConnection(int slot, bool connected)
{
    // Held during the call, so a callback that registers or unregisters from within would
    // deadlock.
    std::lock_guard<std::mutex> lock(m_CallbackMutex);
    if (m_Callback != nullptr)
        m_Callback(slot, connected ? 1 : 0, m_CallbackUserData);
}

GamepadManager& GetGamepadManager()
{
    static GamepadManager s_Manager;
    return s_Manager;
}
