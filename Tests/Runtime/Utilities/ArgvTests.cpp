#include "Runtime/Utilities/Argv.h"

#include <gtest/gtest.h>

#include "Runtime/Logging/StackTraceLogType.h"

namespace
{
class Argv : public ::testing::Test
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

TEST_F(Argv, EmptyStoreAnswersAbsent)
{
    EXPECT_FALSE(HasARGV("batchmode"));
    EXPECT_EQ("", GetFirstValueForARGV("logFile"));
    EXPECT_TRUE(GetValuesForARGV("logFile").empty());
    EXPECT_EQ(0, GetArgc());
    EXPECT_TRUE(IsHumanControllingUs());
}

TEST_F(Argv, OptionsMatchCaseInsensitivelyAndValuesEndAtTheNextOption)
{
    const char* args[] = {"player", "-Foo", "a", "-", "-b", "-c", "x", "-foo", "later"};
    SetupArgv(9, args);
    EXPECT_TRUE(HasARGV("foo"));
    EXPECT_TRUE(HasARGV("FOO"));
    EXPECT_FALSE(HasARGV("fo"));
    EXPECT_FALSE(HasARGV("player"));
    EXPECT_EQ((ArgvValues{"a", "-"}), GetValuesForARGV("foo")); // first match only; a lone "-" is a value
    EXPECT_EQ("a", GetFirstValueForARGV("Foo"));
    EXPECT_TRUE(GetValuesForARGV("b").empty());
    EXPECT_EQ("", GetFirstValueForARGV("b"));
    EXPECT_EQ((ArgvValues{"x"}), GetValuesForARGV("c"));
    EXPECT_EQ(args, GetArgv()); // kept, not copied
    EXPECT_EQ(9, GetArgc());
}

TEST_F(Argv, FlagsAreDerivedWhenStored)
{
    struct Case
    {
        const char* option;
        bool batchmode;
        bool testRun;
        bool human;
    };
    const Case cases[] = {
        {"-batchmode", true, false, false},     {"-runTests", false, true, true},
        {"-runEditorTests", false, true, true}, {"-automated", false, false, false},
        {"-other", false, false, true},
    };
    for (const Case& c : cases)
    {
        const char* args[] = {"player", c.option};
        SetupArgv(2, args);
        EXPECT_EQ(c.batchmode, IsBatchmode()) << c.option;
        EXPECT_EQ(c.testRun, IsTestRun()) << c.option;
        EXPECT_EQ(c.human, IsHumanControllingUs()) << c.option;
    }
    SetIsBatchmode(true);
    EXPECT_TRUE(IsBatchmode());
    EXPECT_FALSE(IsHumanControllingUs());
}

TEST_F(Argv, StackTraceLogTypeOptionSetsEveryLogType)
{
    const char* scriptOnly[] = {"player", "-stackTraceLogType", "ScriptOnly"};
    const char* full[] = {"player", "-stackTraceLogType", "Full"};
    const char* none[] = {"player", "-stacktracelogtype", "None"};
    const char* verbose[] = {"player", "-stackTraceLogType", "Verbose"};
    SetStackTraceLogType(kStackTraceLogNone);
    SetupArgv(3, scriptOnly);
    ExpectAllStackTraceTypes(kStackTraceLogScriptOnly);
    SetupArgv(3, full);
    ExpectAllStackTraceTypes(kStackTraceLogFull);
    SetupArgv(3, verbose); // unknown values change nothing
    ExpectAllStackTraceTypes(kStackTraceLogFull);
    SetupArgv(3, none);
    ExpectAllStackTraceTypes(kStackTraceLogNone);
}

TEST_F(Argv, CountIsBoundedByTheTerminatingNullEntry)
{
    // A host that passes a count larger than its vector must not make us read past the end.
    const char* args[] = {"player", "-x", nullptr};
    SetupArgv(1000, args);
    EXPECT_EQ(2, GetArgc());
    EXPECT_TRUE(HasARGV("x"));
    EXPECT_FALSE(HasARGV("y"));
    SetupArgv(-3, args);
    EXPECT_EQ(0, GetArgc());
    EXPECT_FALSE(HasARGV("x"));
}
