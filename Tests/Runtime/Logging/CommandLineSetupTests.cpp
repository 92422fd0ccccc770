/*
 * Checks that SetupArgv itself applies the stack trace option to the logging settings, with no
 * separate parsing step. Arguments and settings are both global, so TearDown empties the former
 * and puts the latter back to ScriptOnly.
 */
#include "Runtime/Logging/CommandLineSetup.h"

#include <gtest/gtest.h>

#include "Runtime/Logging/StackTraceLogType.h"
#include "Runtime/Utilities/Argv.h"

namespace
{
class CommandLineSetup : public ::testing::Test
{
protected:
    void TearDown() override
    {
        SetupArgv(0, nullptr);
        SetStackTraceLogType(kStackTraceLogScriptOnly);
    }

    static void ExpectAllStackTraceTypes(StackTraceLogType expected)
    {
        for (int t = 0; t < kLogTypeCount; ++t)
            EXPECT_EQ(expected, GetStackTraceLogType(static_cast<LogType>(t))) << "log type " << t;
    }
};
} // namespace

TEST_F(CommandLineSetup, StackTraceLogTypeOptionSetsEveryLogType)
{
    const char* scriptOnly[] = {"player", "-stackTraceLogType", "ScriptOnly"};
    const char* full[] = {"player", "-stackTraceLogType", "Full"};
    // The lower-case spelling must work too: the option name is matched without regard to case.
    const char* none[] = {"player", "-stacktracelogtype", "None"};
    const char* verbose[] = {"player", "-stackTraceLogType", "Verbose"};
    const char* absent[] = {"player", "-batchmode"};
    // Starting from None keeps the ScriptOnly check from passing on a value that was already
    // there.
    SetStackTraceLogType(kStackTraceLogNone);
    SetupArgv(3, scriptOnly);
    ExpectAllStackTraceTypes(kStackTraceLogScriptOnly);
    SetupArgv(3, full);
    ExpectAllStackTraceTypes(kStackTraceLogFull);
    SetupArgv(3, verbose); // unknown values change nothing
    ExpectAllStackTraceTypes(kStackTraceLogFull);
    SetupArgv(2, absent);
    ExpectAllStackTraceTypes(kStackTraceLogFull);
    EXPECT_TRUE(IsBatchmode()); // the store behind it is filled as well
    SetupArgv(3, none);
    ExpectAllStackTraceTypes(kStackTraceLogNone);
    // Each SetupArgv call replaces the earlier arguments, so -batchmode is gone.
    EXPECT_FALSE(IsBatchmode());
}
