#pragma once
// The player library as the host sees it: four exported functions with C linkage.
#include <string>

typedef int (*GameMainFunction)(const char* applicationPath, const char* appStoragePath);
typedef void (*QuitFunction)();
typedef void (*GetScreenshotFilePathFunction)(char* buffer, int size);
typedef void (*SetupArgvFunction)(int argc, char** argv);

struct PlayerLibrary
{
    void* m_Handle = nullptr;
    GameMainFunction m_GameMain = nullptr;
    QuitFunction m_Quit = nullptr;
    GetScreenshotFilePathFunction m_GetScreenshotFilePath = nullptr;
    SetupArgvFunction m_SetupArgv = nullptr;
};

// Opens the library and resolves all four functions. On failure `error` says which file or symbol is
// missing, and nothing stays loaded.
bool LoadPlayerLibrary(const char* path, PlayerLibrary& library, std::string& error);
