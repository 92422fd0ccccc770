/*
 * Keeps the player's pause state in one global and carries each change to the audio and input
 * handlers, the time manager, the cursor and, on request, the callbacks and objects. Pausing goes
 * in two stages: audio is told at kPlayerPausing, while time and the cursor follow at
 * kPlayerPaused. Focus is not stored here; it is just passed on as a message.
 */
#include "Runtime/Misc/PlayerPause.h"

#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/TypeRecords.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/GlobalCallbacks.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/ScreenManager.h"

namespace
{
PlayerPause gPlayerPause = kPlayerRunning;

void SendBoolToEveryone(const MessageIdentifier& message, bool value)
{
    MessageData data;
    data.SetBool(&ZeltaTypes::NonClassBool, value);
    SendMessageToEveryone(message, data);
}

void ResetInput()
{
    if (GetPlayerPauseHandlers().resetInput != nullptr)
        GetPlayerPauseHandlers().resetInput();
}
} // namespace

PlayerPauseHandlers& GetPlayerPauseHandlers()
{
    // Made on the first call, so a handler can be installed at any point of start-up.
    static PlayerPauseHandlers s_Handlers;
    return s_Handlers;
}

PlayerPause GetPlayerPause()
{
    return gPlayerPause;
}

void SetPlayerPauseDirect(PlayerPause pause)
{
    gPlayerPause = pause;
}

void SetPlayerPause(PlayerPause pause, bool sendEvents)
{
    // A paused player ignores a new pause request. Letting it through would call SetPause(false)
    // below and set the game clock going again.
    if (pause == gPlayerPause || (gPlayerPause == kPlayerPaused && pause == kPlayerPausing))
        return;
    if (GetBuildSettingsPtr() == nullptr)
        return;
    if (GetPlayerPauseHandlers().setAudioPause != nullptr)
        GetPlayerPauseHandlers().setAudioPause(pause != kPlayerRunning);
    GetTimeManager().SetPause(pause == kPlayerPaused);
    if (pause == kPlayerPaused)
    {
        if (ScreenManager* screen = GetScreenManagerPtr())
        {
            screen->SetCursorInsideWindow(false);
            screen->SetAllowCursorLock(false);
        }
    }
    else if (pause == kPlayerRunning)
    {
        ResetInput();
    }
    // Stored before the events go out, so a receiver that asks GetPlayerPause sees the new state.
    gPlayerPause = pause;
    // The pausing stage is silent; objects hear of the pause when it becomes kPlayerPaused.
    if (pause != kPlayerPausing && sendEvents)
    {
        const bool paused = pause == kPlayerPaused;
        GlobalCallbacks::Get().playerPauseChanged.Invoke(paused);
        SendBoolToEveryone(kOnApplicationPause, paused);
    }
}

void SetPlayerFocus(bool focus)
{
    if (GetBuildSettingsPtr() == nullptr)
        return;
    if (!focus)
        ResetInput();
    SendBoolToEveryone(kOnApplicationFocus, focus);
}

bool GetPlayerShouldRunInBackground()
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    return settings != nullptr && settings->GetRunInBackground();
}

void SetPlayerSettingsRunInBackground(bool runInBackground)
{
    PlayerSettings* settings = GetPlayerSettingsPtr();
    if (settings == nullptr || settings->GetRunInBackground() == runInBackground)
        return;
    settings->SetRunInBackground(runInBackground);
    // Turning the setting on also resumes a paused player, with events. Turning it off leaves the
    // current pause state alone.
    if (runInBackground)
        SetPlayerPause(kPlayerRunning, true);
}
