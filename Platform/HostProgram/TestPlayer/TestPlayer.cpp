// A stand-in player library for testing zelta-tvhost: the four exported functions of the player with
// a few behaviours chosen by the arguments handed over through SetupArgv:
//   -exit-code N        Game_Main returns N (default 0)
//   -check-host         start-up's host checks: version above 1000, announce 1001, an event manager
//   -run-until-quit     poll events and present a frame every millisecond until Quit()
//   -no-screenshot      never serve screenshot requests
//   -report FILE        write what happened: "argv ...", "host ...", "key down|up CODE", "frames N"
// Screenshots go to the storage folder's "screenshot.png", written inside the frame loop.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "Platform/SDL/SDLEvents.h"
#include "Platform/SDL/SDLInit.h"
#include "Platform/SDL/SDLVideo.h"
#include "Platform/TVHost/GPEventManager.h"
#include "Platform/TVHost/GPlayerPlatform.h"

// Weak: with an SDL layer that has no video yet, the player runs its loop without presenting.
extern "C" SDL_Surface* SDL_SetVideoMode(int, int, int, uint32_t) __attribute__((weak));
extern "C" void SDL_GLES_SwapBuffers(void) __attribute__((weak));
extern "C" void SDL_FreeSurface(SDL_Surface*) __attribute__((weak));

#define TEST_PLAYER_EXPORT extern "C" __attribute__((visibility("default")))

namespace
{
int s_Argc = 0;
char** s_Argv = nullptr;
std::atomic<bool> s_QuitRequested{false};
std::atomic<bool> s_ScreenshotQueued{false};
std::atomic<bool> s_Started{false};
char s_StoragePath[1024] = ".";

const char* Value(const char* name)
{
    for (int i = 0; i + 1 < s_Argc; ++i)
    {
        if (std::strcmp(s_Argv[i], name) == 0)
            return s_Argv[i + 1];
    }
    return nullptr;
}

bool Has(const char* name)
{
    for (int i = 0; i < s_Argc; ++i)
    {
        if (std::strcmp(s_Argv[i], name) == 0)
            return true;
    }
    return false;
}

void SleepMilliseconds(long milliseconds)
{
    timespec duration = {milliseconds / 1000, (milliseconds % 1000) * 1000000};
    nanosleep(&duration, nullptr);
}

void ScreenshotPath(char* path, size_t size)
{
    std::snprintf(path, size, "%s/screenshot.png", s_StoragePath);
}

void ServeScreenshot(long frame)
{
    char path[1100];
    ScreenshotPath(path, sizeof(path));
    if (std::FILE* file = std::fopen(path, "wb"))
    {
        std::fprintf(file, "screenshot of frame %ld\n", frame);
        std::fclose(file);
    }
    s_ScreenshotQueued = false;
}

int CheckHost(std::FILE* report)
{
    const unsigned int version = Get_GPlayer_Platform_Version();
    if (report != nullptr)
        std::fprintf(report, "host version %u\n", version);
    if (version <= 1000)
        return 1;
    Set_USE_GP_Pfm_VER(1001);
    GPlayerEventManager::IGPEventManager* manager = GPlayerEventManager::IGPEventManager::GP_GetInstance();
    if (manager == nullptr)
    {
        if (report != nullptr)
            std::fprintf(report, "host no event manager\n");
        return 1;
    }
    if (report != nullptr)
    {
        std::fprintf(report, "host kinds");
        for (int kind : {3, 6, 7, 8, 9})
            std::fprintf(report, " %d:%d", kind, manager->GP_QueryEvent(kind) ? 1 : 0);
        std::fprintf(report, "\n");
    }
    return 0;
}

long RunUntilQuit(std::FILE* report)
{
    const bool video =
        &SDL_SetVideoMode != nullptr && &SDL_GLES_SwapBuffers != nullptr && &SDL_FreeSurface != nullptr;
    SDL_Surface* surface = video ? SDL_SetVideoMode(64, 64, 32, SDL_OPENGLES) : nullptr;
    long frames = 0;
    while (!s_QuitRequested.load())
    {
        SDL_Event event;
        while (SDL_PollEvent(&event) == 1)
        {
            if ((event.type == SDL_KEYDOWN || event.type == SDL_KEYUP) && report != nullptr)
                std::fprintf(report, "key %s %d\n", event.type == SDL_KEYDOWN ? "down" : "up",
                             event.key.keysym.sym);
        }
        if (s_ScreenshotQueued.load() && !Has("-no-screenshot"))
            ServeScreenshot(frames);
        if (video)
            SDL_GLES_SwapBuffers();
        ++frames;
        SleepMilliseconds(1);
    }
    if (surface != nullptr)
        SDL_FreeSurface(surface);
    return frames;
}
} // namespace

TEST_PLAYER_EXPORT void SetupArgv(int argc, char** argv)
{
    s_Argc = argc;
    s_Argv = argv;
}

TEST_PLAYER_EXPORT void Quit()
{
    s_QuitRequested = true;
}

TEST_PLAYER_EXPORT void GetScreenshotFilePath(char* buffer, int size)
{
    // The storage folder is known once Game_Main has begun; a request made earlier waits for it.
    while (!s_Started.load())
        SleepMilliseconds(1);
    char path[1100];
    ScreenshotPath(path, sizeof(path));
    if (buffer != nullptr && size > 0)
        std::strncpy(buffer, path, static_cast<size_t>(size));
    s_ScreenshotQueued = true;
    while (s_ScreenshotQueued.load())
        SleepMilliseconds(16);
}

TEST_PLAYER_EXPORT int Game_Main(const char* applicationPath, const char* appStoragePath)
{
    std::snprintf(s_StoragePath, sizeof(s_StoragePath), "%s",
                  appStoragePath != nullptr ? appStoragePath : ".");
    s_Started = true;
    const char* reportPath = Value("-report");
    std::FILE* report = reportPath != nullptr ? std::fopen(reportPath, "w") : nullptr;
    if (report != nullptr)
    {
        std::fprintf(report, "app %s\nstorage %s\nargv", applicationPath, appStoragePath);
        for (int i = 1; i < s_Argc; ++i)
            std::fprintf(report, " %s", s_Argv[i]);
        std::fprintf(report, "\n");
    }
    int result = Value("-exit-code") != nullptr ? std::atoi(Value("-exit-code")) : 0;
    if (Has("-check-host") && CheckHost(report) != 0)
        result = 1;
    else if (Has("-run-until-quit"))
    {
        if (SDL_Init(SDL_INIT_VIDEO) != 0)
            result = -1;
        else
        {
            const long frames = RunUntilQuit(report);
            if (report != nullptr)
                std::fprintf(report, "frames %ld\n", frames);
            SDL_Quit();
        }
    }
    if (report != nullptr)
        std::fclose(report);
    return result;
}
