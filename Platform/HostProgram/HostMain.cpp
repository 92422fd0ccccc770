// zelta-tvhost: stands in for the TV's game host. Configures the host library, loads the player
// library, runs Game_Main on this thread and exits with its result.
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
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

bool ReadInputScript(const char* path, InputScript& script, std::string& error)
{
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr)
    {
        error = "cannot open the input file ";
        error += path;
        return false;
    }
    std::string text;
    char buffer[65536];
    size_t count = 0;
    bool tooLarge = false;
    errno = 0;
    while ((count = std::fread(buffer, 1, sizeof(buffer), file)) > 0)
    {
        text.append(buffer, count);
        if (text.size() > static_cast<size_t>(kMaxInputFileSize))
        {
            tooLarge = true;
            break;
        }
    }
    // A folder opens like a file and then fails its first read: that is no empty script.
    const int readError = std::ferror(file) ? errno : 0;
    std::fclose(file);
    if (readError != 0)
    {
        error = "cannot read the input file ";
        error += path;
        error += ": ";
        error += std::strerror(readError);
        return false;
    }
    if (tooLarge)
    {
        error = "the input file is larger than 16 MB";
        return false;
    }
    std::string parseError;
    if (!ParseInputScript(text.data(), text.size(), script, parseError))
    {
        error = path;
        error += ": ";
        error += parseError;
        return false;
    }
    return true;
}

// Whether something accepts connections on the local socket of X display `number`: the abstract name
// first (what servers on Linux listen on besides the file), then the file.
bool LocalDisplayListens(const std::string& number)
{
    const std::string path = "/tmp/.X11-unix/X" + number;
    for (const bool abstract : {true, false})
    {
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        const size_t offset = abstract ? 1 : 0;
        if (path.size() + offset >= sizeof(address.sun_path))
            return false;
        std::memcpy(address.sun_path + offset, path.data(), path.size());
        const socklen_t length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset +
                                                        path.size() + (abstract ? 0 : 1));
        const int descriptor = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (descriptor < 0)
            return false;
        const bool connected = connect(descriptor, reinterpret_cast<const sockaddr*>(&address), length) == 0;
        close(descriptor);
        if (connected)
            return true;
    }
    return false;
}

// A window needs an X server: without one the video layer would wait for it for ever. Local displays
// (":N") are checked by connecting to their socket; remote ones are left to the connection.
bool FindDisplay(std::string& reason)
{
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || display[0] == '\0')
    {
        reason = "--window needs an X display and DISPLAY is not set (use --headless)";
        return false;
    }
    if (display[0] != ':')
        return true;
    const std::string number(display + 1, std::strcspn(display + 1, "."));
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos ||
        !LocalDisplayListens(number))
    {
        reason = "--window needs an X display and no X server listens on DISPLAY=";
        reason += display;
        reason += " (use --headless)";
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
    if (!HostInjectSDLFailures(options.m_SDLInitFails, options.m_VideoModeFails) &&
        (options.m_SDLInitFails || options.m_VideoModeFails))
        std::fprintf(stderr, "zelta-tvhost: warning: this SDL layer cannot be made to fail\n");
    if (!HostSelectVideoBackend(options.m_Window) && options.m_Window)
        std::fprintf(stderr, "zelta-tvhost: warning: this SDL layer cannot be asked for a window\n");
}
} // namespace

int main(int argc, char** argv)
{
    HostOptions options;
    std::string error;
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
    if (options.m_Window && !FindDisplay(error))
        return Error(error.c_str());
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
