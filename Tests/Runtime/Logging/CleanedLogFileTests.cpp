/*
 * Drives the command-line option that opens a second log file. A test puts a path into the
 * process-wide argument store, calls TrySetupCleanedLogFile, then judges the outcome by the files
 * on disk and the captured console text. Fixture tests work in a temporary folder of their own.
 * The last test covers the remembered console log path, which ReleaseLogHandlers forgets as well.
 */
#include "Runtime/Logging/CleanedLogFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "Runtime/Logging/CommandLineSetup.h"
#include "Runtime/Logging/ConsoleLogPath.h"
#include "Runtime/Utilities/Argv.h"
#include "Tests/Runtime/Logging/LogTestSupport.h"

namespace
{
class CleanedLogFile : public LogTest
{
protected:
    void SetUp() override
    {
        LogTest::SetUp();
        // mkdtemp overwrites the trailing X characters in place, so this has to be a writable
        // array and not a pointer to a literal.
        char folder[] = "/tmp/zelta-cleanlog-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(folder));
        m_Folder = folder;
    }
    void TearDown() override
    {
        // The handlers are released first, so the log is no longer in use when its folder is
        // deleted.
        LogTest::TearDown();
        SetupArgv(0, nullptr);
        std::filesystem::remove_all(m_Folder);
    }

    void SetCommandLine(const std::string& path)
    {
        // Path and argument array are members, so the pointers given to SetupArgv stay valid after
        // this method returns.
        m_Path = path;
        m_Args[0] = "player";
        m_Args[1] = "-cleanedLogFile";
        m_Args[2] = m_Path.c_str();
        SetupArgv(3, m_Args);
    }

    static std::string ReadFile(const std::string& path)
    {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::string m_Folder;
    std::string m_Path;
    const char* m_Args[3] = {};
};
} // namespace

TEST_F(CleanedLogFile, AbsentOptionOpensNothingAndPrintsNothing)
{
    // The old behaviour printed "Unable to open log (null)" on every start without the option.
    EXPECT_FALSE(TrySetupCleanedLogFile());
    // The option as last argument, without a value, counts as absent.
    const char* args[] = {"player", "-cleanedLogFile"};
    SetupArgv(2, args);
    EXPECT_FALSE(TrySetupCleanedLogFile());
    EXPECT_EQ("", Console());
    EXPECT_EQ(nullptr, GetCleanedLogFile());
}

TEST_F(CleanedLogFile, CreatesTheFolderConvertsBackslashesAndReceivesMessages)
{
    SetCommandLine(m_Folder + "\\logs\\deep/clean.log");
    ASSERT_TRUE(TrySetupCleanedLogFile());
    DebugStringToFile("into the file", 3, "x", 1, kError);
    const std::string path = m_Folder + "/logs/deep/clean.log";
    // The file is read while the log is still attached, so the message must already have been
    // flushed.
    EXPECT_EQ("into the file (Error: 3)\n\n", ReadFile(path));
    ReleaseLogHandlers();
    EXPECT_EQ(nullptr, GetCleanedLogFile());
    DebugStringToFile("after release", 0, "x", 1, kError);
    EXPECT_EQ("into the file (Error: 3)\n\n", ReadFile(path));
}

TEST_F(CleanedLogFile, PathWithParentComponentIsRefused)
{
    SetCommandLine(m_Folder + "/a/../../escape.log");
    EXPECT_FALSE(TrySetupCleanedLogFile());
    EXPECT_EQ(nullptr, GetCleanedLogFile());
    // The path is refused before a folder is created for it.
    EXPECT_FALSE(std::filesystem::exists(m_Folder + "/a"));
    EXPECT_NE(std::string::npos, Console().find("may not contain a '..' component"));
}

TEST_F(CleanedLogFile, UnopenableFileReportsThePath)
{
    // A regular file where the folder should be.
    std::ofstream(m_Folder + "/blocker") << "x";
    const std::string path = m_Folder + "/blocker/clean.log";
    SetCommandLine(path);
    EXPECT_FALSE(TrySetupCleanedLogFile());
    EXPECT_EQ("Unable to open log " + path + "\n", Console());
}

TEST(ConsoleLogPath, RememberedUntilClearedOrReleased)
{
    ClearConsoleLogPath();
    EXPECT_FALSE(IsConsoleLogPathSet());
    EXPECT_EQ("", GetConsoleLogPath());
    SetConsoleLogPath("/var/log/player.log");
    EXPECT_TRUE(IsConsoleLogPathSet());
    EXPECT_EQ("/var/log/player.log", GetConsoleLogPath());
    ClearConsoleLogPath();
    EXPECT_FALSE(IsConsoleLogPathSet());
    // Set again so that the release has something to clear.
    SetConsoleLogPath("again.log");
    ReleaseLogHandlers();
    EXPECT_EQ("", GetConsoleLogPath());
}
