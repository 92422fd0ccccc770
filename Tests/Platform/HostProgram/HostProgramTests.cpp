// Runs the real zelta-tvhost binary against the test player library.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "Platform/SDL/ZeltaSDLControl.h"

// POSIX leaves this declaration to the program. Handing environ to posix_spawn gives the child
// this process's current environment, so a DISPLAY changed with setenv in a test reaches the host.
extern char** environ;
// Weak: the SDL layer may not count swaps yet.
extern "C" uint64_t ZeltaSDL_GetSwapCount(void) __attribute__((weak));

namespace
{
// What one finished run of the host left behind. A run that could not be started keeps these
// defaults.
struct RunResult
{
    // Exit statuses lie in 0..255, so -1 can only mean that the host was not started or was ended
    // by a signal.
    int exitCode = -1;
    std::string output; // stdout and stderr
    // Wall time from just before the spawn until the child was reaped, process start and library
    // loading included.
    double seconds = 0;
};

// A file that cannot be opened yields an empty string, so a missing report or screenshot shows up
// as a failed content check in the caller, not as an error here.
std::string ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Gives each test its own temporary folder, which is the host's storage and also holds the report,
// the output and the screenshots. Several runs in one test share that folder, so files from an
// earlier run are still there in the next.
class HostProgramTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp writes the generated name over the X characters, so this has to be a writable
        // array and not a pointer to a literal.
        char pattern[] = "/tmp/zelta-tvhost-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Dir = pattern;
    }
    void TearDown() override { std::system(("rm -rf '" + m_Dir + "'").c_str()); }

    // zelta-tvhost HOST-ARGS -- PLAYER-ARGS, with the test player and a report file.
    RunResult Run(std::vector<std::string> hostArguments, std::vector<std::string> playerArguments = {},
                  bool withPlayer = true)
    {
        // The first element is both argv[0] and the path that is spawned. posix_spawn does not
        // search PATH, so the macro must hold a usable path.
        std::vector<std::string> arguments = {ZELTA_TVHOST_PROGRAM, "--storage", m_Dir, "--app",
                                              m_Dir + "/app/"};
        // Cases that bring their own --player turn this off, so that the option is not given
        // twice.
        if (withPlayer)
            arguments.insert(arguments.end(), {"--player", ZELTA_TEST_PLAYER_LIBRARY});
        arguments.insert(arguments.end(), hostArguments.begin(), hostArguments.end());
        // The separator ends the host's options. The report path comes first among the player's
        // arguments, so it leads the argv line in the report.
        arguments.insert(arguments.end(), {"--", "-report", Report()});
        arguments.insert(arguments.end(), playerArguments.begin(), playerArguments.end());
        std::vector<char*> argv;
        // argv points into the strings of the vector, so arguments must not change from here until
        // the spawn has returned.
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);

        const std::string outputPath = m_Dir + "/output.txt";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The actions run in the child in the order added. Descriptor 1 is opened first and then
        // duplicated to 2, so both streams share one file offset and do not overwrite each other.
        // O_TRUNC drops the output of the previous run.
        posix_spawn_file_actions_addopen(&actions, 1, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        const auto start = std::chrono::steady_clock::now();
        pid_t pid = 0;
        RunResult result;
        const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        EXPECT_EQ(spawned, 0);
        // Without a child there is nothing to wait for, and waitpid with a pid of 0 would wait for
        // some other child in the process group.
        if (spawned != 0)
            return result;
        int status = 0;
        // Blocks until the child ends. Callers judge a run that took too long afterwards, through
        // seconds.
        EXPECT_EQ(waitpid(pid, &status, 0), pid);
        result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // The streamed text is evaluated only when the check fails, which is when WTERMSIG has a
        // meaning.
        EXPECT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        result.output = ReadFile(outputPath);
        return result;
    }

    std::string Report() const { return m_Dir + "/report.txt"; }
    // To be read after Run has returned, since the child process writes the file.
    std::string ReportText() const { return ReadFile(Report()); }

    std::string m_Dir;
};
} // namespace

TEST_F(HostProgramTest, PassesTheArgumentsAndExitsWithTheResultOfGameMain)
{
    struct Case
    {
        const char* code;
        int expected;
    };
    // The system keeps only the low eight bits of an exit status, so a result of -1 arrives as
    // 255.
    for (const Case& c : {Case{"0", 0}, Case{"7", 7}, Case{"100", 100}, Case{"-1", 255}})
    {
        // The lone dash and -batchmode check that arguments after the separator pass through
        // unchanged and in order.
        const RunResult result = Run({}, {"-exit-code", c.code, "-", "-batchmode"});
        EXPECT_EQ(result.exitCode, c.expected) << result.output;
        const std::string report = ReportText();
        EXPECT_NE(report.find("app " + m_Dir + "/app/\n"), std::string::npos) << report;
        EXPECT_NE(report.find("storage " + m_Dir + "\n"), std::string::npos) << report;
        // The closing newline matters: it shows that the line ends with the player's last argument
        // and that no host option has slipped in behind it.
        EXPECT_NE(report.find(std::string("argv -report ") + Report() + " -exit-code " + c.code +
                              " - -batchmode\n"),
                  std::string::npos)
            << report;
    }
}

TEST_F(HostProgramTest, ReportsBadOptionsAndMissingLibrariesOrSymbols)
{
    struct Case
    {
        std::vector<std::string> arguments;
        bool withPlayer;
        const char* message;
    };
    // Run puts the separator directly after these arguments, so the bare --seconds is followed by
    // "--" and must be reported as lacking a value instead of taking the separator as one. In
    // "3,,7" the empty element makes the whole list bad. The replace call swaps only the file name
    // after the last slash, giving another library in the player's own folder.
    const Case cases[] = {
        {{"--bogus"}, true, "--bogus: unknown option"},
        {{"--frames", "many"}, true, "--frames: bad value"},
        {{"--host-kinds", "3,,7"}, true, "--host-kinds: bad value"},
        {{"--seconds"}, true, "--seconds: needs a value"},
        {{"--player", "/nonexistent/libNoPlayer.so"}, false, "cannot load the player library /nonexistent"},
        // A library that loads but is no player.
        {{"--player", std::string(ZELTA_TEST_PLAYER_LIBRARY)
                          .replace(std::string(ZELTA_TEST_PLAYER_LIBRARY).rfind('/') + 1, std::string::npos,
                                   "libSefClientGamepad.so")},
         false,
         "does not export Game_Main"},
        {{"--input", "/nonexistent/keys.txt"}, true, "cannot open the input file"},
        // A folder opens like a file; its read error is no empty script.
        {{"--input", "/tmp"}, true, "cannot read the input file /tmp: Is a directory"},
    };
    for (const Case& c : cases)
    {
        const RunResult result = Run(c.arguments, {}, c.withPlayer);
        // Status 2 is what these tests expect whenever the host itself fails, as opposed to
        // passing on a result of Game_Main.
        EXPECT_EQ(result.exitCode, 2) << c.message;
        EXPECT_NE(result.output.find(c.message), std::string::npos) << result.output;
    }
    const RunResult help = Run({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    for (const char* option : {"--frames", "--seconds", "--screenshot", "--at-frame", "--input", "--window",
                               "--headless", "--host-version", "--no-event-manager", "--host-kinds"})
        EXPECT_NE(help.output.find(option), std::string::npos) << option;
}

TEST_F(HostProgramTest, WindowWithoutADisplayFailsAtOnce)
{
    const char* saved = std::getenv("DISPLAY");
    // Copied because setenv may invalidate the string that getenv returned. Afterwards saved is
    // only compared with null.
    const std::string kept = saved != nullptr ? saved : "";
    // One value names no display at all, the other a display number on which no server is expected
    // to listen.
    for (const char* display : {"", ":4321"})
    {
        setenv("DISPLAY", display, 1);
        // The player is told to keep running and no time limit is given, so a quick end with
        // status 2 has to come from the host's own refusal.
        const RunResult result = Run({"--window"}, {"-run-until-quit"});
        EXPECT_EQ(result.exitCode, 2) << result.output;
        EXPECT_NE(result.output.find("--window needs an X display"), std::string::npos) << result.output;
        EXPECT_LT(result.seconds, 5.0);
    }
    // An unset variable and an empty one are different states, so a DISPLAY that was absent is
    // removed again.
    if (saved != nullptr)
        setenv("DISPLAY", kept.c_str(), 1);
    else
        unsetenv("DISPLAY");
}

// With -check-host the player turns what it sees of the host into its exit code and writes the
// details to the report. Checking both ties each host option to its effect inside the player.
TEST_F(HostProgramTest, HostSettingsReachThePlayer)
{
    struct Case
    {
        std::vector<std::string> arguments;
        int exitCode;
        const char* reportLine;
    };
    // Without options kinds 3 and 7 are on. A list replaces that default instead of adding to it:
    // "3,8,9" turns 7 off, and "none" turns off all five. Versions 1000 and 1001 sit on either
    // side of the player's limit.
    const Case cases[] = {
        {{}, 0, "host kinds 3:1 6:0 7:1 8:0 9:0\n"},
        {{"--host-version", "1000"}, 1, "host version 1000\n"},
        {{"--host-version", "1001"}, 0, "host version 1001\n"},
        {{"--no-event-manager"}, 1, "host no event manager\n"},
        {{"--host-kinds", "3,8,9"}, 0, "host kinds 3:1 6:0 7:0 8:1 9:1\n"},
        {{"--host-kinds", "none"}, 0, "host kinds 3:0 6:0 7:0 8:0 9:0\n"},
    };
    for (const Case& c : cases)
    {
        const RunResult result = Run(c.arguments, {"-check-host"});
        EXPECT_EQ(result.exitCode, c.exitCode) << c.reportLine << result.output;
        EXPECT_NE(ReportText().find(c.reportLine), std::string::npos) << ReportText();
    }
}

TEST_F(HostProgramTest, QuitsAfterSeconds)
{
    // The unusual code 3 shows that a timed quit still returns the player's result and not a
    // status of the host's.
    const RunResult seconds = Run({"--seconds", "0.3"}, {"-run-until-quit", "-exit-code", "3"});
    EXPECT_EQ(seconds.exitCode, 3) << seconds.output;
    EXPECT_GE(seconds.seconds, 0.3);
}

TEST_F(HostProgramTest, CountsFramesAsSwapsForQuitAndScreenshot)
{
    // An undefined weak function has a null address. The test program's own link decides here
    // which behavior to expect from the host.
    if (&ZeltaSDL_GetSwapCount == nullptr)
    {
        // The host refuses frame options plainly when the SDL layer counts no swaps.
        const RunResult refused = Run({"--frames", "5"}, {"-run-until-quit"});
        EXPECT_EQ(refused.exitCode, 2);
        EXPECT_NE(refused.output.find("counts no frames"), std::string::npos) << refused.output;
        // Leaves the test body, so the checks below run only when swaps are counted.
        GTEST_SKIP() << "this SDL layer counts no swaps yet";
    }
    const RunResult frames = Run({"--frames", "5"}, {"-run-until-quit"});
    EXPECT_EQ(frames.exitCode, 0) << frames.output;
    const std::string report = ReportText();
    ASSERT_NE(report.find("frames "), std::string::npos) << report;
    // The 7 is the length of "frames ", and atoi stops at the first character after the number.
    // More than 5 is accepted because the player may present again before it notices the quit.
    EXPECT_GE(std::atoi(report.c_str() + report.find("frames ") + 7), 5);

    const std::string target = m_Dir + "/shot.png";
    // Asking at frame 3 and quitting at frame 30 leaves the player 27 frames in which to answer.
    const RunResult served =
        Run({"--screenshot", target, "--at-frame", "3", "--frames", "30"}, {"-run-until-quit"});
    EXPECT_EQ(served.exitCode, 0) << served.output;
    // rfind with position 0 can match only at the start, so this is a prefix test. A missing file
    // reads as empty and fails it.
    EXPECT_EQ(ReadFile(target).rfind("screenshot of frame ", 0), 0u);

    // A player that returns before presenting anything is never asked.
    const RunResult early = Run({"--screenshot", target + "3"}, {});
    EXPECT_EQ(early.exitCode, 2);
    EXPECT_NE(early.output.find("ended before frame 1"), std::string::npos) << early.output;
}

TEST_F(HostProgramTest, ScreenshotIsCopiedOrTimesOut)
{
    const std::string target = m_Dir + "/shot.png";
    // The request is for frame 0 and the run ends by time, so this test needs no check for the
    // swap counter.
    const RunResult served =
        Run({"--screenshot", target, "--at-frame", "0", "--seconds", "0.5"}, {"-run-until-quit"});
    EXPECT_EQ(served.exitCode, 0) << served.output;
    EXPECT_EQ(ReadFile(target).rfind("screenshot of frame ", 0), 0u);

    // The player's own path: the host must leave the file it would otherwise truncate before copying.
    const RunResult same =
        Run({"--screenshot", m_Dir + "/screenshot.png", "--at-frame", "0", "--seconds", "0.5"},
            {"-run-until-quit"});
    EXPECT_EQ(same.exitCode, 0) << same.output;
    EXPECT_EQ(ReadFile(m_Dir + "/screenshot.png").rfind("screenshot of frame ", 0), 0u);

    // A player that never answers: the host gives up on its own, ends the player and says why.
    const RunResult ignored =
        Run({"--screenshot", target + "2", "--at-frame", "0", "--screenshot-timeout", "0.3"},
            {"-run-until-quit", "-no-screenshot"});
    EXPECT_EQ(ignored.exitCode, 2);
    EXPECT_NE(ignored.output.find("did not answer the screenshot request within 0.3 s"), std::string::npos)
        << ignored.output;
    EXPECT_LT(ignored.seconds, 5.0);

    // Game_Main returns at once: the request either waits inside the player past its timeout or is never
    // made; a failure either way, never a hang.
    const RunResult gone =
        Run({"--screenshot", target + "3", "--at-frame", "0", "--screenshot-timeout", "0.3"}, {});
    EXPECT_EQ(gone.exitCode, 2);
    EXPECT_TRUE(gone.output.find("did not answer") != std::string::npos ||
                gone.output.find("ended before frame 0") != std::string::npos)
        << gone.output;
}

TEST_F(HostProgramTest, ReplaysTimedKeyEventsInOrder)
{
    const std::string keys = m_Dir + "/keys.txt";
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before the host opens it. The lines are out of time order on purpose: sorted, they run
    // 0, 10, 30, 40 ms.
    std::ofstream(keys) << "# remote\n30 down ok\n0 down up\n10 up up\n40 up 65\n";
    const RunResult result = Run({"--input", keys, "--seconds", "1.5"}, {"-run-until-quit"});
    EXPECT_EQ(result.exitCode, 0) << result.output;
    const std::string report = ReportText();
    const size_t first = report.find("key down 346\n");
    const size_t second = report.find("key up 346\n");
    const size_t third = report.find("key down 354\n");
    const size_t fourth = report.find("key up 65\n");
    // Checking the first and last is enough. A missing second or third is npos, the largest
    // size_t, and so fails one of the comparisons below.
    ASSERT_NE(first, std::string::npos) << report;
    ASSERT_NE(fourth, std::string::npos) << report;
    EXPECT_LT(first, second);
    EXPECT_LT(second, third);
    EXPECT_LT(third, fourth);

    // Reopening truncates the old script. The valid first line shows that the error names the line
    // at fault, counted from 1.
    std::ofstream(keys) << "0 down up\nbad line\n";
    const RunResult bad = Run({"--input", keys});
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_NE(bad.output.find("keys.txt: line 2"), std::string::npos) << bad.output;
}
