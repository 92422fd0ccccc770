/*
 * Checks how a message with one optional argument reaches a managed method, and how that method is
 * found by name. Small helpers box native values into managed objects; the call then converts,
 * drops or refuses the argument to suit the method's parameters. The fixture target writes down
 * what it received, and the tests read that back through a static method. The last test covers the
 * lookup filters and the cache that the message tests also use.
 */
#include "Runtime/Scripting/ScriptingMessageInvocation.h"

#include <gtest/gtest.h>

#include <functional>

#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingMethodLookup.h"
#include "Runtime/Scripting/ScriptingObjectAccess.h"
#include "Tests/Runtime/Mono/MonoTestSupport.h"

namespace
{
// mono_value_box copies the value into a new managed object, so the helpers below can pass the
// address of their own parameter. It takes a non-const pointer, hence the cast.
MonoObject* Box(MonoClass* klass, const void* value)
{
    return mono_value_box(mono_domain_get(), klass, const_cast<void*>(value));
}
MonoObject* BoxInt(int32_t value)
{
    return Box(mono_get_int32_class(), &value);
}
MonoObject* BoxFloat(float value)
{
    return Box(mono_get_single_class(), &value);
}
MonoObject* BoxDouble(double value)
{
    return Box(mono_get_double_class(), &value);
}
MonoObject* BoxBool(bool value)
{
    // A managed boolean is one byte, so an explicit byte is boxed and the result does not depend
    // on the size of the native bool.
    const uint8_t byte = value ? 1 : 0;
    return Box(mono_get_boolean_class(), &byte);
}
MonoObject* String(const char* text)
{
    // A managed string begins with the common object header, which makes it usable as a plain
    // object.
    return reinterpret_cast<MonoObject*>(mono_string_new(mono_domain_get(), text));
}
MonoObject* NewFixture(const char* className)
{
    MonoObject* object = mono_object_new(mono_domain_get(), FixtureClass(className));
    // Allocation alone does not run a constructor; this call runs the one without parameters.
    mono_runtime_object_init(object);
    return object;
}
// Fills the struct in place without a constructor. It relies on Pair being two 32-bit integers in
// this order, so changing the fixture's fields means changing this too.
MonoObject* MakePair(int a, int b)
{
    MonoObject* pair = mono_object_new(mono_domain_get(), FixtureClass("Pair"));
    int32_t* fields = static_cast<int32_t*>(mono_object_unbox(pair));
    fields[0] = a;
    fields[1] = b;
    return pair;
}

// Returns what the target last recorded and leaves it empty: the refused cases below expect an
// empty text although earlier cases have recorded something. The text is copied into the
// std::string before the temporary goes away.
std::string TakeLast()
{
    ScriptingInvocation take(FixtureMethod("MessageTarget", "TakeLast", 0));
    return ScriptingStringToZeltaStr(take.InvokeString()).c_str();
}

// Each case sends one argument (or none) to one method and reads what the method received.
TEST(ScriptingMessageInvocation, ArgumentConversions)
{
    EnsureMonoForTests();
    MonoObject* target = NewFixture("MessageTarget");
    struct Case
    {
        const char* method;
        // A function and not a ready-made object, so each argument is created when its own case
        // runs.
        std::function<MonoObject*()> argument;
        Scripting::MessageCallResult result;
        const char* received;
        // An empty text means that the log is not compared for this case.
        const char* error;
    };
    // A method without parameters is called even when an argument is sent, and the argument is
    // dropped. Numbers convert between int, float and double, with a float losing its fraction:
    // 2.75 arrives as 2. A null sent to a method that needs an int is refused as a call without
    // parameters, and a method with two parameters is refused because one argument cannot fill
    // them.
    const Case cases[] = {
        {"NoArgs", [] { return BoxInt(5); }, Scripting::MessageCallResult::kCalled, "NoArgs", ""},
        {"NoArgs", [] { return nullptr; }, Scripting::MessageCallResult::kCalled, "NoArgs", ""},
        {"TakesInt", [] { return BoxInt(5); }, Scripting::MessageCallResult::kCalled, "TakesInt 5", ""},
        {"TakesInt", [] { return BoxFloat(2.75f); }, Scripting::MessageCallResult::kCalled, "TakesInt 2", ""},
        {"TakesFloat", [] { return BoxInt(3); }, Scripting::MessageCallResult::kCalled, "TakesFloat 3", ""},
        {"TakesFloat", [] { return BoxDouble(0.5); }, Scripting::MessageCallResult::kCalled, "TakesFloat 0.5",
         ""},
        {"TakesDouble", [] { return BoxFloat(0.25f); }, Scripting::MessageCallResult::kCalled,
         "TakesDouble 0.25", ""},
        {"TakesBool", [] { return BoxBool(true); }, Scripting::MessageCallResult::kCalled, "TakesBool True",
         ""},
        // No conversion of ours: the reflective call widens the int.
        {"TakesLong", [] { return BoxInt(9); }, Scripting::MessageCallResult::kCalled, "TakesLong 9", ""},
        {"TakesString", [] { return String("hi"); }, Scripting::MessageCallResult::kCalled, "TakesString hi",
         ""},
        {"TakesObject", [] { return BoxInt(4); }, Scripting::MessageCallResult::kCalled, "TakesObject 4", ""},
        {"TakesPayload", [] { return NewFixture("DerivedPayload"); }, Scripting::MessageCallResult::kCalled,
         "TakesPayload payload", ""},
        {"TakesPair", [] { return MakePair(2, 3); }, Scripting::MessageCallResult::kCalled, "TakesPair 5",
         ""},
        {"TakesInt", [] { return nullptr; }, Scripting::MessageCallResult::kRefused, "",
         "Failed to call function TakesInt of class MessageTarget\nCalling function TakesInt with no "
         "parameters but "
         "the function requires 1."},
        {"TwoArgs", [] { return BoxInt(1); }, Scripting::MessageCallResult::kRefused, "",
         "Failed to call function TwoArgs of class MessageTarget\nCalling function TwoArgs with 1 parameter "
         "but the "
         "function requires 2."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.method);
        const ScriptingMethodMono method =
            Scripting::FindMethodCached(FixtureClass("MessageTarget"), c.method);
        ASSERT_FALSE(method.IsNull());
        MonoObject* argument = c.argument();
        LogCapture log;
        MonoObject* exception = nullptr;
        // The null in the fourth place says that the return value is not wanted. A refusal is told
        // by the result code and the log, not by an exception, so exception stays null in each
        // case.
        EXPECT_EQ(Scripting::InvokeMethodWithOptionalArgument(target, method, argument, nullptr, &exception),
                  c.result);
        EXPECT_EQ(exception, nullptr);
        // Read in every round, refused or not, since this also empties the record for the next
        // case.
        EXPECT_EQ(TakeLast(), c.received);
        if (c.error[0] != '\0')
        {
            EXPECT_TRUE(log.Contains(c.error)) << log.Text();
        }
    }
}

TEST(ScriptingMessageInvocation, ResultsAndExceptionsGoToTheCaller)
{
    EnsureMonoForTests();
    MonoObject* target = NewFixture("MessageTarget");
    MonoObject* result = nullptr;
    MonoObject* exception = nullptr;
    // The method doubles its argument, so 21 in and 42 out shows that the argument arrived and the
    // return value came back.
    Scripting::InvokeMethodWithOptionalArgument(
        target, Scripting::FindMethodCached(FixtureClass("MessageTarget"), "Returns"), BoxInt(21), &result,
        &exception);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(*static_cast<int32_t*>(mono_object_unbox(result)), 42);

    LogCapture log;
    // result still holds the boxed 42 from the call above, so finding null afterwards shows that a
    // throwing call clears it.
    Scripting::InvokeMethodWithOptionalArgument(
        target, Scripting::FindMethodCached(FixtureClass("MessageTarget"), "Throws"), BoxInt(1), &result,
        &exception);
    EXPECT_NE(exception, nullptr);
    EXPECT_EQ(result, nullptr);
    EXPECT_TRUE(log.Text().empty()) << "the caller logs it, with its behaviour's identifier";
}

TEST(ScriptingMethodLookup, FiltersAndTheCache)
{
    EnsureMonoForTests();
    MonoClass* own = FixtureClass("OwnUpdate");
    MonoClass* base = FixtureClass("BaseWithUpdate");
    // Results are compared by method pointer with what Mono finds itself, which tells an override
    // from the base version where the name alone would not.
    EXPECT_EQ(Scripting::GetMethodWithSearchOptions(own, "Update", kSearchInstanceOnly).method,
              mono_class_get_method_from_name(own, "Update", 0));
    EXPECT_EQ(Scripting::GetMethodWithSearchOptions(own, "LateUpdate", kSearchInstanceOnly).method,
              mono_class_get_method_from_name(base, "LateUpdate", 0))
        << "base classes are searched";
    // The same name that was just found in the base class is not found once the search is limited
    // to the class itself.
    EXPECT_TRUE(Scripting::GetMethodWithSearchOptions(own, "LateUpdate", kSearchThisClassOnly).IsNull());
    // One static Update is looked up under both filters: asking for instance methods must hide it,
    // and asking for static ones must find it.
    EXPECT_TRUE(
        Scripting::GetMethodWithSearchOptions(FixtureClass("StaticUpdate"), "Update", kSearchInstanceOnly)
            .IsNull());
    EXPECT_FALSE(
        Scripting::GetMethodWithSearchOptions(FixtureClass("StaticUpdate"), "Update", kSearchStaticOnly)
            .IsNull());
    // The class declares an overload with a parameter first, so a search that stopped at the first
    // matching name would return the wrong one.
    EXPECT_EQ(Scripting::GetMethodWithSearchOptions(FixtureClass("OverloadWithParameterFirst"), "Update",
                                                    kSearchWithoutParameters)
                  .method,
              mono_class_get_method_from_name(FixtureClass("OverloadWithParameterFirst"), "Update", 0));

    // Two names never share an entry, and misses are remembered as misses.
    MonoClass* target = FixtureClass("MessageTarget");
    EXPECT_NE(Scripting::FindMethodCached(target, "TakesInt").method,
              Scripting::FindMethodCached(target, "TakesFloat").method);
    // The first lookup has nothing remembered and fails; the second must give the same answer from
    // the cache, and not take the stored miss for a method.
    EXPECT_TRUE(Scripting::FindMethodCached(target, "Missing").IsNull());
    EXPECT_TRUE(Scripting::FindMethodCached(target, "Missing").IsNull());
    EXPECT_EQ(Scripting::FindMethodCached(target, "TakesInt").method,
              mono_class_get_method_from_name(target, "TakesInt", 1));
    // Clearing the cache may cost a new search but must not change the answer, so the same method
    // comes back.
    Scripting::ClearMethodCache();
    EXPECT_EQ(Scripting::FindMethodCached(target, "TakesInt").method,
              mono_class_get_method_from_name(target, "TakesInt", 1));
}
} // namespace
