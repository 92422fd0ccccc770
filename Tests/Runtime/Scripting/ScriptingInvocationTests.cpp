/*
 * Checks calls from native code into managed methods, from packing the arguments to reading what
 * comes back. An invocation is made for a method, given its arguments in order, optionally checked
 * against the method's signature, and then run. A managed exception is logged with its trace,
 * handed to the caller, or both, depending on how the call is set up. The last test covers
 * creating objects, where a constructor may throw.
 */
#include "Runtime/Scripting/ScriptingInvocation.h"

#include <gtest/gtest.h>

#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjectAccess.h"
#include "Tests/Runtime/Mono/MonoTestSupport.h"

namespace
{
// Needs no managed runtime, since it stores scalars and a raw pointer but no strings or objects.
TEST(ScriptingArguments, TypedValuesAndCopiesOwnTheirScalars)
{
    ScriptingArguments arguments;
    EXPECT_TRUE(arguments.AddBoolean(true));
    EXPECT_TRUE(arguments.AddInt(-7));
    EXPECT_TRUE(arguments.AddFloat(2.5f));
    EXPECT_TRUE(arguments.AddDouble(0.125));
    // 2 to the power of 40 does not fit in 32 bits, so a value cut short on the way would read
    // back as 0.
    EXPECT_TRUE(arguments.AddInt64(int64_t(1) << 40));
    int marker = 0;
    EXPECT_TRUE(arguments.AddIntPtr(&marker));
    EXPECT_EQ(arguments.GetCount(), 6);
    EXPECT_EQ(arguments.GetTypeAt(2), ScriptingArguments::kArgFloat);
    // Six arguments have indices 0 to 5; an index past the end gives -1, not a type.
    EXPECT_EQ(arguments.GetTypeAt(6), -1);

    ScriptingArguments copy(arguments);
    // The copy's scalars live in the copy: changing or dropping the original does not reach them.
    arguments.Clear();
    // Writes a new value into the cleared original; if the copy still pointed there, its own reads
    // below could change.
    arguments.AddInt(99);
    EXPECT_TRUE(copy.GetBooleanAt(0));
    EXPECT_EQ(copy.GetIntAt(1), -7);
    EXPECT_EQ(copy.GetFloatAt(2), 2.5f);
    EXPECT_EQ(copy.GetDoubleAt(3), 0.125);
    EXPECT_EQ(copy.GetInt64At(4), int64_t(1) << 40);
    EXPECT_EQ(copy.GetIntPtrAt(5), &marker);
    // Index 0 holds the boolean true. Reading it as an int gives 0 and not 1, so there is no
    // conversion between types.
    EXPECT_EQ(copy.GetIntAt(0), 0) << "a value of another type reads as zero";
    // Calls receive pointers to the scalars, and the pointers of a copy must lead into its own
    // storage.
    EXPECT_NE(copy.InArgs()[1], arguments.InArgs()[0]);

    ScriptingArguments full;
    for (int i = 0; i < ScriptingArguments::kMaxArgs; ++i)
        EXPECT_TRUE(full.AddInt(i));
    // A refused argument is reported by the return value and leaves the count at the limit.
    EXPECT_FALSE(full.AddInt(12)) << "the thirteenth argument is refused";
    EXPECT_EQ(full.GetCount(), ScriptingArguments::kMaxArgs);
}

TEST(ScriptingInvocation, CallsWithTypedArgumentsAndResults)
{
    EnsureMonoForTests();
    ScriptingInvocation add(FixtureMethod("Calls", "Add", 2));
    add.AddInt(40);
    add.AddInt(2);
    EXPECT_EQ(add.InvokeInt(), 42);

    // Made from a class and a method name, without a parameter count.
    ScriptingInvocation mix(FixtureClass("Calls"), "Mix");
    mix.AddBoolean(true);
    mix.AddInt(1);
    mix.AddFloat(0.5f);
    mix.AddDouble(0.25);
    mix.AddInt64(100);
    mix.AddString("abc");
    MonoObject* result = mix.Invoke();
    ASSERT_NE(result, nullptr);
    // The method adds everything up, with true counting as 1000 and "abc" as its length 3, giving
    // 1104.75. The fractions are exact in binary, so the doubles can be compared for equality.
    EXPECT_EQ(*static_cast<double*>(mono_object_unbox(result)), 1000.0 + 1 + 0.5 + 0.25 + 100 + 3);

    ScriptingInvocation echo(FixtureMethod("Calls", "Echo", 1));
    echo.AddString("hi");
    EXPECT_EQ(ScriptingStringToZeltaStr(echo.InvokeString()), "<hi>");

    ScriptingInvocation byName(kFixtureAssembly, "", "Calls", "Add");
    byName.AddInt(1);
    byName.AddInt(2);
    EXPECT_EQ(byName.InvokeInt(), 3);
}

// Each case breaks one rule: no method, an object given to a static method, too few arguments, or
// no object for an instance method. Check has to refuse it and log the reason.
TEST(ScriptingInvocation, CheckRefusesWhatDoesNotFit)
{
    EnsureMonoForTests();
    struct Case
    {
        ScriptingMethodMono method;
        bool withObject;
        int arguments;
        const char* expected;
    };
    const Case cases[] = {
        {ScriptingMethodMono::Null, false, 0, "Failed to call function because it was null"},
        {FixtureMethod("Calls", "Add", 2), true, 2,
         "Failed to call static function Add because an object was provided"},
        {FixtureMethod("Calls", "Add", 2), false, 1, "Failed to call function Add"},
        {FindMethodInClass(FixtureClass("QuietConstructor"), ".ctor", 0), false, 0,
         "Failed to call instance function .ctor because the no object was provided"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.expected);
        ScriptingInvocation invocation(c.method);
        // The object's class does not matter here; any object is wrong for a static method.
        if (c.withObject)
            invocation.SetObject(mono_object_new(mono_domain_get(), FixtureClass("QuietConstructor")));
        for (int i = 0; i < c.arguments; ++i)
            invocation.AddInt(i);
        LogCapture log;
        EXPECT_FALSE(invocation.Check());
        // InvokeChecked refuses the same call, returning null without running the method.
        EXPECT_EQ(invocation.InvokeChecked(), nullptr);
        EXPECT_TRUE(log.Contains(c.expected)) << log.Text();
    }
    ScriptingInvocation fits(FixtureMethod("Calls", "Add", 2));
    fits.AddInt(1);
    fits.AddInt(2);
    // The third argument is one too many. Adjusting cuts the list down to the two that Add takes,
    // after which the check passes.
    fits.AddInt(3);
    fits.AdjustArgumentsToMatchMethod();
    EXPECT_EQ(fits.GetCount(), 2);
    EXPECT_TRUE(fits.Check());
}

TEST(ScriptingInvocation, ExceptionsAreLoggedWithTheManagedTraceAndFileAndLine)
{
    EnsureMonoForTests();
    ScriptingInvocation thrower(FixtureMethod("Calls", "Throw", 0));
    thrower.logInstanceID = 1234;
    LogCapture log;
    MonoObject* exception = nullptr;
    // By default an exception is both logged and handed to the caller, and the call returns null.
    // The expected trace holds the fixture's source line, so it changes if code in Calls.cs moves.
    EXPECT_EQ(thrower.Invoke(&exception), nullptr);
    EXPECT_NE(exception, nullptr);
    const std::string text = log.Text();
    EXPECT_NE(text.find("InvalidOperationException: thrown on purpose"), std::string::npos) << text;
    EXPECT_NE(text.find("Calls:Throw()"), std::string::npos) << text;
    EXPECT_NE(text.find("Calls.cs:28)"), std::string::npos) << "file and line from the .mdb symbols\n"
                                                            << text;

    // A caller that logs it itself gets the exception and an empty log.
    ScriptingInvocation quiet(FixtureMethod("Calls", "Throw", 0));
    // Turning logging off leaves reporting to the caller, which would otherwise produce the same
    // message twice.
    quiet.logException = false;
    LogCapture none;
    quiet.Invoke(&exception);
    EXPECT_NE(exception, nullptr);
    EXPECT_TRUE(none.Text().empty()) << none.Text();
}

TEST(ScriptingInvocation, InnerExceptionsFollowTheirOuterOne)
{
    EnsureMonoForTests();
    ScriptingInvocation nested(FixtureMethod("Calls", "ThrowNested", 0));
    LogCapture log;
    // No exception pointer is passed, so the log is the place to look. It has to hold the outer
    // exception, the inner one and the line that joins them.
    nested.Invoke();
    const std::string text = log.Text();
    EXPECT_NE(text.find("ZeltaException: outer failure"), std::string::npos) << text;
    EXPECT_NE(text.find("Rethrow as"), std::string::npos) << text;
    EXPECT_NE(text.find("InvalidOperationException: thrown on purpose"), std::string::npos) << text;
}

// A constructor that throws is logged, and the caller learns of it.
TEST(ScriptingInvocation, ConstructorFailureIsReported)
{
    EnsureMonoForTests();
    LogCapture log;
    Scripting::CreatedObject failed =
        Scripting::RuntimeCreateAndInitObjectLogException(FixtureClass("ThrowingConstructor"));
    // The object is returned even though its constructor threw, so a caller cannot rely on a null
    // check and has to look at constructorFailed.
    EXPECT_NE(failed.object, nullptr);
    EXPECT_TRUE(failed.constructorFailed);
    EXPECT_TRUE(log.Contains("constructor failed")) << log.Text();

    Scripting::CreatedObject made =
        Scripting::RuntimeCreateAndInitObjectLogException(FixtureClass("QuietConstructor"));
    ASSERT_NE(made.object, nullptr);
    EXPECT_FALSE(made.constructorFailed);
    // A newly allocated managed object starts with its fields at zero, so reading 7 proves that
    // the constructor ran.
    MonoClassField* field = mono_class_get_field_from_name(FixtureClass("QuietConstructor"), "value");
    int value = 0;
    mono_field_get_value(made.object, field, &value);
    EXPECT_EQ(value, 7);
    // A null class is accepted and gives a null object.
    EXPECT_EQ(Scripting::RuntimeCreateAndInitObjectLogException(nullptr).object, nullptr);
}
} // namespace
