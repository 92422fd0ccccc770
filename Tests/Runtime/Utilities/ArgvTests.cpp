/*
 * Exercises the process-wide argument store through its free functions: each test stores an array
 * with StoreArgv, then asks for options, values, the count and the derived flags. Options are
 * looked up without their leading dash. The store keeps the caller's pointer and outlives each
 * test, so the fixture resets it between tests.
 */
#include "Runtime/Utilities/Argv.h"

#include <gtest/gtest.h>

namespace
{
class Argv : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // The stored array lived on the test's stack and is gone by now, so the pointer has to be
        // dropped before the next test queries the store.
        StoreArgv(0, nullptr);
        SetIsBatchmode(false);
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
    StoreArgv(9, args);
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
    // Both -batchmode and -automated rule out a human, but only the first sets batch mode; a test
    // run still counts as human controlled.
    const Case cases[] = {
        {"-batchmode", true, false, false},     {"-runTests", false, true, true},
        {"-runEditorTests", false, true, true}, {"-automated", false, false, false},
        {"-other", false, false, true},
    };
    for (const Case& c : cases)
    {
        const char* args[] = {"player", c.option};
        StoreArgv(2, args);
        EXPECT_EQ(c.batchmode, IsBatchmode()) << c.option;
        EXPECT_EQ(c.testRun, IsTestRun()) << c.option;
        EXPECT_EQ(c.human, IsHumanControllingUs()) << c.option;
    }
    SetIsBatchmode(true);
    EXPECT_TRUE(IsBatchmode());
    EXPECT_FALSE(IsHumanControllingUs());
}

TEST_F(Argv, CountIsBoundedByTheTerminatingNullEntry)
{
    // A host that passes a count larger than its vector must not make us read past the end.
    const char* args[] = {"player", "-x", nullptr};
    // Counting stops at the null in index 2, so 1000 becomes 2; a negative count, below, becomes
    // 0.
    StoreArgv(1000, args);
    EXPECT_EQ(2, GetArgc());
    EXPECT_TRUE(HasARGV("x"));
    EXPECT_FALSE(HasARGV("y"));
    StoreArgv(-3, args);
    EXPECT_EQ(0, GetArgc());
    EXPECT_FALSE(HasARGV("x"));
}
