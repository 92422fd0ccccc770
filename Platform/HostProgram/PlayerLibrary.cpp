/*
 * Opens the player with dlopen and looks up its functions by name, filling the caller's structure
 * only once every symbol is found.
 */
#include "Platform/HostProgram/PlayerLibrary.h"

#include <dlfcn.h>

bool LoadPlayerLibrary(const char* path, PlayerLibrary& library, std::string& error)
{
    // Clears what an earlier load left, so after a failure the pointers are null.
    library = PlayerLibrary();
    // Local binding: the player's symbols must not take the place of the host's own.
    void* handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
    {
        // dlerror also clears the stored message, so it is called once and the result kept.
        const char* reason = dlerror();
        error = "cannot load the player library ";
        error += path;
        error += ": ";
        error += reason != nullptr ? reason : "unknown reason";
        return false;
    }
    // The order matters: the casts below pick the symbols by index, so both must change together.
    const char* names[] = {"Game_Main", "Quit", "GetScreenshotFilePath", "SetupArgv"};
    void* symbols[4] = {};
    for (int i = 0; i < 4; ++i)
    {
        symbols[i] = dlsym(handle, names[i]);
        if (symbols[i] == nullptr)
        {
            error = "the player library ";
            error += path;
            error += " does not export ";
            error += names[i];
            // The message is already built, and the half-resolved library is released.
            dlclose(handle);
            return false;
        }
    }
    library.m_Handle = handle;
    library.m_GameMain = reinterpret_cast<GameMainFunction>(symbols[0]);
    library.m_Quit = reinterpret_cast<QuitFunction>(symbols[1]);
    library.m_GetScreenshotFilePath = reinterpret_cast<GetScreenshotFilePathFunction>(symbols[2]);
    library.m_SetupArgv = reinterpret_cast<SetupArgvFunction>(symbols[3]);
    return true;
}
