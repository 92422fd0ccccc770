#pragma once
// The device manager behind Gamepad_GetManager: hands out device handles and tells the player when
// devices come and go.
#include <mutex>
#include <vector>

#include "Platform/Gamepad/GamepadClient.h"
#include "Platform/Gamepad/GamepadDevice.h"

class GamepadManager : public IGamepadManager
{
public:
    bool GetDeviceInfo(int slot, GamepadDeviceInfo* info) override;
    IGamepadDevice* OpenDevice(const char* id) override;
    void CloseDevice(IGamepadDevice* device) override;
    void SetConnectionCallback(GamepadConnectionCallback callback, void* userData) override;

    void CloseAllDevices();
    int GetOpenHandleCount();
    // Calls the registered callback, if any; unregistering waits for a call in progress.
    void NotifyConnection(int slot, bool connected);

private:
    std::mutex m_HandlesMutex;
    std::vector<GamepadDevice*> m_Handles;
    std::mutex m_CallbackMutex;
    GamepadConnectionCallback m_Callback = nullptr;
    void* m_CallbackUserData = nullptr;
};

GamepadManager& GetGamepadManager();
