// zelta-tvhost: stands in for the TV's game host. Configures the host library, loads the player
// library, runs Game_Main on this thread and exits with its result.
#include <cstdio>
#include <dlfcn.h>
#include <unistd.h>
#include <vector>

#include "Platform/HostProgram/HostFrameClock.h"
#include "Platform/HostProgram/HostOptions.h"
#include "Platform/HostProgram/HostSession.h"
#include "Platform/HostProgram/InputScript.h"
#include "Platform/HostProgram/PlayerLibrary.h"
#include "Platform/TVHost/TVHostControl.h"

namespace
{
constexpr int kHostFailure = 2;
constexpr long kMaxInputFileSize = 16 * 1024 * 1024;

// The player keeps the vector it is handed for the whole process.
std::vector<char*> s_PlayerArgv;

int Error(const char* text)
{
    std::fprintf(stderr, "zelta-tvhost: error: %s\n", text);
    return kHostFailure;
}

bool ReadInputScript(const char* path, InputScript& script, ZeltaStr& error)
{
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr)
    {
        error = "cannot open the input file ";
        error += path;
        return false;
    }
    ZeltaStr text;
    char buffer[65536];
    size_t count = 0;
    bool tooLarge = false;
    while ((count = std::fread(buffer, 1, sizeof(buffer), file)) > 0)
    {
        text.append(buffer, count);
        if (text.size() > static_cast<size_t>(kMaxInputFileSize))
        {
            tooLarge = true;
            break;
        }
    }
    std::fclose(file);
    if (tooLarge)
    {
        error = "the input file is larger than 16 MB";
        return false;
    }
    ZeltaStr parseError;
    if (!ParseInputScript(text.data(), text.size(), script, parseError))
    {
        error = path;
        error += ": ";
        error += parseError;
        return false;
    }
    return true;
}

void ConfigureHost(const HostOptions& options)
{
    TVHostControl_Reset();
    if (options.m_HostVersion >= 0)
        TVHostControl_SetPlatformVersion(static_cast<unsigned int>(options.m_HostVersion));
    if (options.m_NoEventManager)
        TVHostControl_SetEventManagerPresent(0);
    if (options.m_HostKindsGiven)
        TVHostControl_SetAvailableKinds(options.m_HostKinds, options.m_HostKindCount);
    if (options.m_GestureState >= 0)
        TVHostControl_SetGestureState(options.m_GestureState);
    if (!HostSelectVideoBackend(options.m_Window) && options.m_Window)
        std::fprintf(stderr, "zelta-tvhost: warning: this SDL layer cannot be asked for a window\n");
}
} // namespace

int main(int argc, char** argv)
{
    HostOptions options;
    ZeltaStr error;
    if (!ParseHostOptions(argc, argv, options, error))
        return Error(error.c_str());
    if (options.m_Help)
    {
        PrintHostUsage();
        return 0;
    }
    const bool countsFrames = options.m_QuitAfterFrames >= 0 ||
                              (!options.m_ScreenshotPath.empty() && options.m_ScreenshotAtFrame > 0);
    if (countsFrames && !HostCanCountFrames())
        return Error("this SDL layer counts no frames: use --seconds (and --at-frame 0)");
    InputScript script;
    if (!options.m_InputPath.empty() && !ReadInputScript(options.m_InputPath.c_str(), script, error))
        return Error(error.c_str());

    ConfigureHost(options);
    // Loaded globally first, so that the player's dlopen of the bare library name finds this copy.
    if (!options.m_GamepadLibrary.empty() &&
        dlopen(options.m_GamepadLibrary.c_str(), RTLD_NOW | RTLD_GLOBAL) == nullptr)
        std::fprintf(stderr, "zelta-tvhost: warning: no gamepad library (%s)\n", dlerror());

    PlayerLibrary library;
    if (!LoadPlayerLibrary(options.m_PlayerLibrary.c_str(), library, error))
        return Error(error.c_str());

    s_PlayerArgv.push_back(argv[0]);
    for (int i = options.m_PlayerArgumentStart; i > 0 && i < argc; ++i)
        s_PlayerArgv.push_back(argv[i]);
    s_PlayerArgv.push_back(nullptr);
    library.m_SetupArgv(static_cast<int>(s_PlayerArgv.size() - 1), s_PlayerArgv.data());

    HostSession session(options, library, script);
    session.Start();
    const int result = library.m_GameMain(options.m_ApplicationPath.c_str(), options.m_StoragePath.c_str());
    bool stuck = false;
    const bool ok = session.Finish(stuck);
    if (stuck)
    {
        // A host thread is still inside the player: neither unloading it nor running static destructors
        // under it is safe.
        std::fflush(stdout);
        std::fflush(stderr);
        _exit(kHostFailure);
    }
    // The player library stays loaded: its static destructors run at process exit, after ours.
    return ok ? (result & 0xff) : kHostFailure;
}
