#pragma once
// The command line of zelta-tvhost.
#include <cstdint>

#include <string>

struct HostOptions
{
    std::string m_PlayerLibrary;
    std::string m_GamepadLibrary; // "" loads none
    // Absolute once parsed (the current folder when not given).
    std::string m_ApplicationPath = ".";
    std::string m_StoragePath = ".";
    int64_t m_QuitAfterFrames = -1;   // -1: not asked
    double m_QuitAfterSeconds = -1.0; // negative: not asked
    std::string m_ScreenshotPath;     // "" no screenshot
    int64_t m_ScreenshotAtFrame = 1;
    double m_ScreenshotTimeoutSeconds = 10.0;
    std::string m_InputPath;
    bool m_Window = false;
    // Host settings for failure tests; -1 or unset keeps the host's defaults.
    int64_t m_HostVersion = -1;
    bool m_NoEventManager = false;
    bool m_HostKindsGiven = false;
    int m_HostKinds[32] = {};
    int m_HostKindCount = 0;
    int m_GestureState = -1;
    bool m_SDLInitFails = false;
    bool m_VideoModeFails = false;
    bool m_Help = false;
    // Arguments after "--", handed to the player through SetupArgv after the program name.
    int m_PlayerArgumentStart = 0; // index into argv, 0 when there are none
};

// False with a message in `error` for an unknown option or a bad value.
bool ParseHostOptions(int argc, char** argv, HostOptions& options, std::string& error);
void PrintHostUsage();
