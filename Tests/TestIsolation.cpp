/*
 * Takes a snapshot of the engine's global state before each test and suite, takes another
 * afterwards, and prints the differences to stderr. IsolationListener receives the gtest events,
 * EngineState::Capture reads the state, Compare turns two snapshots into text and Report prints it
 * and clears gIsolationHeld. Nothing sets that flag again, so a single difference decides the
 * answer of TestIsolationHeld, which is therefore meaningful only once the tests have run. A
 * difference doesn't mark the gtest test as failed.
 */
#include "Tests/TestIsolation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/ObjectQueries.h"
#include "Runtime/BaseClasses/RTTI.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Logging/ConsoleOutput.h"
#include "Runtime/Logging/LogHandlers.h"
#include "Runtime/Logging/StackTraceLogType.h"
#include "Runtime/Threads/ThreadLifetimeHooks.h"
#include "Runtime/Utilities/Argv.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"

namespace
{
bool gIsolationHeld = true;

// A snapshot owns nothing: handlers, console file and job queue are kept as bare pointers and only
// compared, not followed.
struct EngineState
{
    std::vector<int32_t> objects;
    LogPreprocessor preprocessor = nullptr;
    LogEntryHandler entryHandler = nullptr;
    LogToConsoleCallback toConsole = nullptr;
    FILE* console = nullptr;
    StackTraceLogType stackTraceTypes[kLogTypeCount] = {};
    int argc = 0;
    bool batchmode = false;
    ThreadLifetimeHooks threadHooks;
    JobQueue* jobQueue = nullptr;
    int jobWorkerCount = 0;
    bool fileSystemMounted = false;

    static EngineState Capture()
    {
        EngineState state;
        InstanceIDList ids;
        FindInstanceIDsOfType(TypeOf<Object>(), ids, true);
        state.objects.assign(ids.begin(), ids.end());
        state.preprocessor = GetLogPreprocessor();
        state.entryHandler = GetLogEntryHandler();
        state.toConsole = GetLogToConsoleCallback();
        state.console = GetConsoleFile();
        for (int t = 0; t < kLogTypeCount; ++t)
            state.stackTraceTypes[t] = GetStackTraceLogType(static_cast<LogType>(t));
        state.argc = GetArgc();
        state.batchmode = IsBatchmode();
        state.threadHooks = GetThreadLifetimeHooks();
        state.jobQueue = GetJobQueue();
        state.jobWorkerCount = GetJobSystemWorkerCount();
        state.fileSystemMounted = FileSystemIsMounted();
        return state;
    }
};

std::string DescribeObjects(const std::vector<int32_t>& ids)
{
    std::string text;
    size_t shown = 0;
    for (int32_t id : ids)
    {
        // The counter is compared before it is increased, so eight ids are printed and the ninth
        // becomes " ...".
        if (shown++ == 8)
        {
            text += " ...";
            break;
        }
        Object* object = Object::IDToPointer(id);
        text += " " + std::to_string(id) + ":" +
                (object != nullptr ? object->GetType()->GetName() : std::string("(not loaded)"));
    }
    return text;
}

// Differences between the state before a test and after it, one line each.
std::vector<std::string> Compare(const EngineState& before, const EngineState& after)
{
    std::vector<std::string> changes;
    std::vector<int32_t> added;
    std::vector<int32_t> removed;
    // set_difference needs both lists in ascending order; Capture keeps the order in which
    // FindInstanceIDsOfType delivered the ids. With {10, 12} before and {10, 14} after, added is
    // {14} and removed is {12}.
    std::set_difference(after.objects.begin(), after.objects.end(), before.objects.begin(),
                        before.objects.end(), std::back_inserter(added));
    std::set_difference(before.objects.begin(), before.objects.end(), after.objects.begin(),
                        after.objects.end(), std::back_inserter(removed));
    if (!added.empty())
        changes.push_back(std::to_string(added.size()) + " object(s) left alive:" + DescribeObjects(added));
    // Only the count is given, as these ids are no longer among the live objects whose types could
    // be named.
    if (!removed.empty())
        changes.push_back(std::to_string(removed.size()) + " object(s) from before destroyed");
    if (before.preprocessor != after.preprocessor)
        changes.push_back("the log preprocessor was changed");
    if (before.entryHandler != after.entryHandler)
        changes.push_back("the log entry handler was changed");
    if (before.toConsole != after.toConsole)
        changes.push_back("the log-to-console callback was changed");
    if (before.console != after.console)
        changes.push_back("the console file was changed");
    if (!std::equal(std::begin(before.stackTraceTypes), std::end(before.stackTraceTypes),
                    std::begin(after.stackTraceTypes)))
        changes.push_back("the stack-trace log types were changed");
    if (before.argc != after.argc || before.batchmode != after.batchmode)
        changes.push_back("the command line (or batch mode) was changed");
    // The memory manager installs its hooks when it is first used; only a change after that counts.
    const bool hadHooks = before.threadHooks.start != nullptr || before.threadHooks.exit != nullptr;
    if (hadHooks && (before.threadHooks.start != after.threadHooks.start ||
                     before.threadHooks.exit != after.threadHooks.exit))
        changes.push_back("the thread lifetime hooks were changed");
    if (before.jobQueue != after.jobQueue || before.jobWorkerCount != after.jobWorkerCount)
        changes.push_back("the job system was created, destroyed or resized");
    // The values differ here, so a mounted file system afterwards means there was none before.
    if (before.fileSystemMounted != after.fileSystemMounted)
        changes.push_back(after.fileSystemMounted ? "the file system was left started"
                                                  : "the file system was shut down");
    return changes;
}

void Report(const char* name, const std::vector<std::string>& changes)
{
    if (changes.empty())
        return;
    gIsolationHeld = false;
    for (const std::string& change : changes)
        std::fprintf(stderr, "[ ISOLATION ] %s: %s\n", name, change.c_str());
}

// Each test against the state at its start, and each suite (its set-up and tear-down included)
// against the state before the suite.
class IsolationListener : public ::testing::EmptyTestEventListener
{
public:
    // gtest sends this before SetUpTestSuite and the end event after TearDownTestSuite. Something
    // a suite shares between its tests is thus in both snapshots of each test and is reported only
    // if the suite fails to remove it.
    void OnTestSuiteStart(const ::testing::TestSuite&) override { m_BeforeSuite = EngineState::Capture(); }
    void OnTestSuiteEnd(const ::testing::TestSuite& suite) override
    {
        Report(suite.name(), Compare(m_BeforeSuite, EngineState::Capture()));
    }
    // Sent before the fixture is constructed, with OnTestEnd following its destruction, so SetUp
    // and TearDown count as part of the test.
    void OnTestStart(const ::testing::TestInfo&) override { m_BeforeTest = EngineState::Capture(); }
    void OnTestEnd(const ::testing::TestInfo& test) override
    {
        const std::string name = std::string(test.test_suite_name()) + "." + test.name();
        Report(name.c_str(), Compare(m_BeforeTest, EngineState::Capture()));
    }
    void OnTestProgramEnd(const ::testing::UnitTest&) override
    {
        if (!gIsolationHeld)
            std::fprintf(stderr,
                         "[ ISOLATION ] the tests or suites above left the engine changed; make each put "
                         "back what it changed\n");
    }

private:
    // One slot each is enough because gtest runs suites and tests one after another; they are
    // separate because a suite's snapshot must outlast those of its tests.
    EngineState m_BeforeSuite;
    EngineState m_BeforeTest;
};
} // namespace

// The listener list takes ownership of what is appended and deletes it, so there is no delete
// here.
void InstallTestIsolationCheck()
{
    ::testing::UnitTest::GetInstance()->listeners().Append(new IsolationListener);
}

bool TestIsolationHeld()
{
    return gIsolationHeld;
}
