// The player library's whole life through the real host program: every start-up failure with its text
// and exit code, a run to its end, the quit paths, the screenshot from a host thread and the data
// archive. Each run is a process of its own (Mono starts once per process).
#include <fstream>

#include "Tests/PlatformDependent/STVPlayer/DataFolderWriter.h"

namespace
{
class PlayerLifecycle : public PlayerDataFolderTest
{
};

struct StartupFailure
{
    const char* name;
    const char* hostArguments;
    int status; // -1 reaches the host as 255
    const char* message;
};

const StartupFailure kStartupFailures[] = {
    {"HostTooOld", "--host-version 1000", 1, "CAN'T USE MOUSE - VER : (1000) \n"},
    {"NoEventManager", "--no-event-manager", 1, "(ERROR) EVENT MANAGER NULL !! \n"},
    {"SDLCannotStart", "--sdl-init-fails", 255, ""},
    {"NoGraphicsDevice", "--video-mode-fails", 255, "Failed to initialize gfx device\n"},
};

TEST_F(PlayerLifecycle, StartupFailuresOfTheHostAndPlatformGiveTheirExitCodes)
{
    WriteDataFolder();
    for (const StartupFailure& failure : kStartupFailures)
    {
        const PlayerRun run = RunPlayer(failure.hostArguments);
        EXPECT_EQ(run.status, failure.status) << failure.name << "\n" << run.output;
        EXPECT_TRUE(run.Has(failure.message)) << failure.name << "\n" << run.output;
        // Whatever had started is taken down: the run ends with the leak report.
        EXPECT_TRUE(run.Has("Leak report: no memory left allocated")) << failure.name << "\n" << run.output;
    }
}

TEST_F(PlayerLifecycle, AHostOfVersion1001IsAcceptedAndTold1001)
{
    WriteDataFolder();
    // Quit at once: the splash still runs its 4.5 s, then the loop leaves on its first iteration.
    const PlayerRun run = RunPlayer("--seconds 0.2");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(run.Has("GPlayer PFM Ver : (1001) \n")) << run.output;
    EXPECT_TRUE(run.Has("Initialize engine version: 5.5.5f1")) << run.output;
    // The image splash lasts 4.5 s even without an image, and the first scene waits for it.
    EXPECT_GE(run.seconds, 4.5) << run.output;
    EXPECT_FALSE(run.Has("could not be loaded")) << run.output;
    EXPECT_TRUE(run.Has("Leak report: no memory left allocated")) << run.output;
}

TEST_F(PlayerLifecycle, AMissingDataFolderIsRefused)
{
    std::filesystem::remove_all(DataFolder());
    const PlayerRun run = RunPlayer("");
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_TRUE(run.Has("There is no data folder\n")) << run.output;
}

TEST_F(PlayerLifecycle, AMissingGlobalManagersFileIsRefused)
{
    WriteGlobalAssets();
    WriteFirstScene();
    const PlayerRun run = RunPlayer("");
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_TRUE(run.Has("No GlobalGameManagers file was found, quitting player!\n")) << run.output;
    EXPECT_TRUE(run.Has("Failed to initialize player\n")) << run.output;
    // Mono and half the engine had started: both are taken down again.
    EXPECT_TRUE(run.Has("Leak report: no memory left allocated")) << run.output;
}

// The input manager's slot (file ID 2) holding a time manager; a file without a tag manager.
TEST_F(PlayerLifecycle, AWrongOrMissingManagerFailsStartupWithItsSlot)
{
    WriteDataFolder([this](std::vector<std::pair<int64_t, Object*>>& managers)
                    { managers[1].second = MakeObject<TimeManager>(); });
    PlayerRun run = RunPlayer("");
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_TRUE(run.Has("PlayerInitEngineNoGraphics settings: Failed to load InputManager (internal index "
                        "#1).\r\nMost likely data file is corrupted, or built with mismatching\r\neditor and "
                        "platform support versions.\n"))
        << run.output;
    EXPECT_TRUE(run.Has("Leak report: no memory left allocated")) << run.output;

    WriteGlobalManagers(
        [](std::vector<std::pair<int64_t, Object*>>& managers)
        {
            managers.erase(managers.begin() + 2); // the tag manager
        });
    run = RunPlayer("");
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_TRUE(run.Has("PlayerInitEngineGraphics: Failed to load TagManager (internal index #2)."))
        << run.output;
    EXPECT_TRUE(run.Has("Leak report: no memory left allocated")) << run.output;
}

TEST_F(PlayerLifecycle, TheSmartHubKeyQuitsWith100)
{
    WriteDataFolder();
    std::ofstream(Path("keys.txt")) << "5500 down smarthub\n5600 up smarthub\n";
    const PlayerRun run = RunPlayer("--seconds 20 --input '" + Path("keys.txt") + "'");
    EXPECT_EQ(run.status, 100) << run.output;
    EXPECT_LT(run.seconds, 20.0) << run.output;
    EXPECT_TRUE(run.Has("Leak report: no memory left allocated")) << run.output;
}

TEST_F(PlayerLifecycle, AScreenshotOfALaterFrameIsWrittenForTheHost)
{
    WriteDataFolder();
    const PlayerRun run =
        RunPlayer("--frames 30 --screenshot '" + Path("shot.png") + "' --at-frame 10 --seconds 20");
    ASSERT_EQ(run.status, 0) << run.output;
    std::ifstream png(Path("shot.png"), std::ios::binary);
    char signature[8] = {};
    png.read(signature, sizeof(signature));
    EXPECT_EQ(std::string(signature + 1, 3), "PNG") << run.output;
    EXPECT_TRUE(run.Has("Leak report: no memory left allocated")) << run.output;
}

// A behaviour of the first scene lives the whole game: woken with the scene, started and updated by
// the frames (moving its transform each one), told of the quit, destroyed with the engine.
TEST_F(PlayerLifecycle, AScriptBehaviourOfTheFirstSceneRunsItsWholeLife)
{
    WriteGlobalManagers();
    WriteGlobalAssets();
    WriteFirstSceneWithScript();
    CopyEngineAssembly();
    const PlayerRun run = RunPlayer("--frames 5 --seconds 20");
    ASSERT_EQ(run.status, 0) << run.output;
    size_t at = 0;
    for (const char* line : {"probe: Awake", "probe: Start", "probe: Update 1 x=1", "probe: Update 2 x=2",
                             "probe: OnApplicationQuit", "probe: OnDestroy"})
    {
        const size_t found = run.output.find(line, at);
        ASSERT_NE(found, std::string::npos) << line << " (in order)\n" << run.output;
        at = found;
    }
    // A finished coroutine whose wrapper the script still holds is freed when the runtime stops.
    EXPECT_TRUE(run.Has("probe: coroutine done")) << run.output;
    EXPECT_TRUE(run.Has("Leak report: no memory left allocated")) << run.output;
}

// The engine's own splash (a fade in, the mark, a fade out: 3 s) before the first scene. A quit while it
// shows is taken once it is over, and what it drew with is gone by the leak report; left to its end, the
// first scene's behaviour runs its frames.
TEST_F(PlayerLifecycle, TheEngineSplashShowsBeforeTheFirstSceneAndLeavesNothing)
{
    WriteGlobalManagers(
        [](std::vector<std::pair<int64_t, Object*>>& managers)
        {
            PlayerSettings* player = static_cast<PlayerSettings*>(managers[0].second);
            PlayerSettingsSplashScreen splash = player->GetSplashScreen();
            splash.m_ShowZeltaSplashScreen = true;
            player->SetSplashScreen(splash);
        });
    WriteFirstSceneWithScript();
    CopyEngineAssembly();

    PlayerRun run = RunPlayer("--seconds 0.5");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_GE(run.seconds, 3.0) << run.output;
    EXPECT_TRUE(run.Has("probe: Awake")) << run.output;
    EXPECT_TRUE(run.Has("probe: OnApplicationQuit")) << run.output;
    EXPECT_TRUE(run.Has("Leak report: no memory left allocated")) << run.output;

    // The splash's frames come at a display's pace (the host counts them as presented frames): a
    // screenshot asked for at frame 300 comes after the 3 s of the splash and is served by the game.
    run =
        RunPlayer("--frames 400 --screenshot '" + Path("after-splash.png") + "' --at-frame 300 --seconds 20");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(run.Has("probe: Update 2 x=2")) << run.output;
    EXPECT_TRUE(std::filesystem::exists(Path("after-splash.png"))) << run.output;
    EXPECT_TRUE(run.Has("Leak report: no memory left allocated")) << run.output;
}

// The same game in a window on an X display.
TEST_F(PlayerLifecycle, TheGameRunsInAWindow)
{
    if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "xvfb-run is not installed";
    WriteGlobalManagers();
    WriteGlobalAssets();
    WriteFirstSceneWithScript();
    CopyEngineAssembly();
    const PlayerRun run = RunPlayer(
        "--frames 30 --screenshot '" + Path("window.png") + "' --at-frame 10 --seconds 20", "", true);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(run.Has("probe: Update 2 x=2")) << run.output;
    EXPECT_TRUE(std::filesystem::exists(Path("window.png"))) << run.output;
    EXPECT_TRUE(run.Has("Leak report: no memory left allocated")) << run.output;
}

// The host sees the four entry points and nothing else of the engine inside.
TEST_F(PlayerLifecycle, TheLibraryExportsOnlyItsEntryPoints)
{
    const std::string list = Path("exports.txt");
    const std::string command = std::string("nm -D --defined-only --format=posix '") + ZELTA_PLAYER_LIBRARY +
                                "' | cut -d' ' -f1 | LC_ALL=C sort >'" + list + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream in(list);
    std::stringstream names;
    names << in.rdbuf();
    EXPECT_EQ(names.str(), "Game_Main\nGetScreenshotFilePath\nQuit\nSetupArgv\n");
}

// The archive holds the good files; the folder beside it a broken global managers file and no scene.
TEST_F(PlayerLifecycle, DataPathsResolveInsideTheArchiveFirst)
{
    WriteDataFolder();
    PackDataArchive({"globalgamemanagers", "globalgamemanagers.assets", "level0"});
    std::filesystem::remove(DataFolder() + "/level0");
    std::filesystem::remove(DataFolder() + "/globalgamemanagers.assets");
    std::ofstream(DataFolder() + "/globalgamemanagers", std::ios::trunc) << "not a serialized file";
    const PlayerRun run = RunPlayer("--seconds 0.2");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_FALSE(run.Has("could not be loaded")) << run.output;
    EXPECT_FALSE(run.Has("Failed to install Player data archive")) << run.output;
}
} // namespace
