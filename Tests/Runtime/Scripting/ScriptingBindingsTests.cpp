// The internal calls of the core assembly, called from managed code.
#include <gtest/gtest.h>

#include "Runtime/Logging/LogHandlers.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingObjectAccess.h"
#include "Runtime/Scripting/ThreadAndSerializationSafeCheck.h"
#include "Runtime/Serialize/SerializationSafetyCheck.h"
#include "Tests/Runtime/Mono/MonoTestSupport.h"

namespace
{
struct LoggedEntry
{
    std::string message;
    std::string trace;
    LogType type;
};
// The log callback is a plain function with no room for a context pointer, so the recorded entries
// live in one static list shared by the tests here.
std::vector<LoggedEntry>& Entries()
{
    static std::vector<LoggedEntry> s_Entries;
    return s_Entries;
}
void RecordEntry(const char* message, const char* trace, LogType type, bool)
{
    // Stores the texts as std::string copies, so an entry can be read after the logging call has
    // returned.
    Entries().push_back({message, trace, type});
}

// Listens to log entries with their traces while in scope.
struct EntryCapture
{
    EntryCapture()
    {
        // The list outlives each capture, so entries left by an earlier one are dropped before
        // listening starts.
        Entries().clear();
        RegisterLogMessageCallback(RecordEntry);
    }
    // Unregistering names the same function that was registered; without it, later log messages
    // would go on filling the list.
    ~EntryCapture() { UnregisterLogMessageCallback(RecordEntry); }
};

// Calls a static method that takes one string or nothing. A null argument selects the method
// without parameters, while an empty string would still count as an argument.
void CallStatic(const char* method, const char* argument)
{
    ScriptingInvocation invocation(FixtureMethod("Calls", method, argument != nullptr ? 1 : 0));
    if (argument != nullptr)
        invocation.AddString(argument);
    invocation.Invoke();
}

// A managed wrapper bound to a native object, as the engine hands them to scripts.
MonoObject* WrapperFor(Object& object)
{
    // mono_object_new allocates the wrapper without running a constructor, so the link to the
    // native object comes from the binding that follows.
    MonoObject* wrapper = mono_object_new(mono_domain_get(), GetCoreScriptingClasses().object);
    BindScriptingObject(wrapper, object);
    return wrapper;
}

MonoString* CallWithObject(const char* method, MonoObject* wrapper)
{
    ScriptingInvocation invocation(FixtureMethod("Calls", method, 1));
    invocation.AddObject(wrapper);
    return invocation.InvokeString();
}

// Debug.Log from a script: the entry carries the script's managed trace, which names the file and line.
TEST(ScriptingBindings, ScriptLogsCarryTheirManagedStackTrace)
{
    EnsureMonoForTests();
    EntryCapture capture;
    LogCapture console;
    CallStatic("LogMessage", "hello from a script");
    CallStatic("LogWarningMessage", "careful");
    CallStatic("LogCaughtException", nullptr);
    // An ASSERT, since the entries are indexed below; on failure it prints what the console
    // received.
    ASSERT_EQ(Entries().size(), 3u) << console.Text();
    EXPECT_EQ(Entries()[0].message, "hello from a script");
    EXPECT_EQ(Entries()[0].type, kLogTypeLog);
    // The trace has to name the script method with its parameter types and, below, the source
    // line. The fixture's line number is part of the expectation, so moving code in Calls.cs means
    // changing it here.
    EXPECT_NE(Entries()[0].trace.find("Calls:LogMessage(String)"), std::string::npos) << Entries()[0].trace;
    EXPECT_NE(Entries()[0].trace.find("Calls.cs:45)"), std::string::npos) << Entries()[0].trace;
    EXPECT_EQ(Entries()[0].trace.find("ZeltaEngine.Debug"), std::string::npos) << "the plumbing is not shown";
    EXPECT_EQ(Entries()[1].type, kLogTypeWarning);
    EXPECT_EQ(Entries()[2].type, kLogTypeException);
    EXPECT_NE(Entries()[2].message.find("InvalidOperationException: thrown on purpose"), std::string::npos);
    // The trace of a caught exception must show where it was thrown, not just where it was logged.
    EXPECT_NE(Entries()[2].trace.find("Calls:Throw()"), std::string::npos) << Entries()[2].trace;

    // A message logged by native code with no managed frames gets no managed trace.
    Entries().clear();
    ErrorString("native message");
    ASSERT_EQ(Entries().size(), 1u);
    EXPECT_EQ(Entries()[0].trace, "");
}

TEST(ScriptingBindings, WrappersResolveTheirLiveObject)
{
    EnsureMonoForTests();
    TestObject* object = CreateObjectFromCode<TestObject>();
    object->SetName("Rock");
    MonoObject* wrapper = WrapperFor(*object);
    // Goes from the wrapper back to the very same native object, first in native code and then
    // through the managed name getter.
    EXPECT_EQ(ScriptingObjectToObject(wrapper), object);
    EXPECT_EQ(ScriptingStringToZeltaStr(CallWithObject("NameOf", wrapper)), "Rock");

    ScriptingInvocation alive(FixtureMethod("Calls", "IsAlive", 1));
    alive.AddObject(wrapper);
    EXPECT_TRUE(alive.InvokeBool());

    DestroySingleObject(object);
    // The wrapper itself outlives the native object and now resolves to null. The invocation made
    // earlier is run again with the same wrapper, so the different answer comes from the
    // destruction alone.
    EXPECT_EQ(ScriptingObjectToObject(wrapper), nullptr);
    EXPECT_FALSE(alive.InvokeBool()) << "a wrapper of a destroyed object compares equal to null";
    // Reading the name of a destroyed object raises an exception in managed code; the fixture
    // method hands back its type name as text, which can be compared here.
    EXPECT_EQ(ScriptingStringToZeltaStr(CallWithObject("NameOfDestroyed", wrapper)),
              "NullReferenceException");
}

// An engine call from a managed thread is refused with the thread error, raised in the script too.
TEST(ScriptingBindings, EngineCallFromAManagedThreadRaisesTheThreadError)
{
    EnsureMonoForTests();
    TestObject* object = CreateObjectFromCode<TestObject>();
    object->SetName("Rock");
    LogCapture log;
    // The managed method makes the call from another thread and returns the exception as text, so
    // the failure can be examined on this one.
    const ZeltaStr result = ScriptingStringToZeltaStr(CallWithObject("NameFromThread", WrapperFor(*object)));
    const char* expected = "Object.get_name can only be called from the main thread.\nConstructors and field "
                           "initializers will be executed from the loading thread when loading a scene.";
    // Searching backwards from position 0 can match nowhere else, so this checks that the text
    // starts with the exception's type.
    EXPECT_EQ(result.rfind("ArgumentException: ", 0), 0u) << result;
    EXPECT_NE(result.find(expected), ZeltaStr::npos) << result;
    EXPECT_TRUE(log.Contains(expected)) << log.Text();
    DestroySingleObject(object);
}

// Misuse during serialization or a constructor is reported once per class, and the call goes on.
TEST(ScriptingBindings, CallsDuringSerializationAreReportedOncePerClass)
{
    EnsureMonoForTests();
    // Which classes were reported is remembered between calls, so it is cleared to make the first
    // call of each class below count as new.
    ResetThreadAndSerializationSafeCheckReports();
    TestObject* object = CreateObjectFromCode<TestObject>();
    object->SetName("Rock");
    MonoObject* wrapper = WrapperFor(*object);
    struct Case
    {
        // The flags say which phase is being simulated, and the context says whose code is
        // running: class name, game object name, and whether it is a ScriptableObject. That last
        // value decides the wording, OnEnable in place of Awake or Start.
        uint32_t flags;
        ScriptingSafetyContext context;
        const char* expected;
    };
    // Each case uses a class name of its own, so no reset is needed between them. With an empty
    // game object name the message stops after the class, as the 'Loose' case shows.
    const Case cases[] = {
        {kSerializationSafetyInSerialization,
         {"Mover", "Player", false},
         "Object.get_name is not allowed to be called during serialization, call it from Awake or Start "
         "instead. "
         "Called from VudoRuvoviroz 'Mover' on game object 'Player'."},
        {kSerializationSafetyInSerialization,
         {"Settings", "", true},
         "Object.get_name is not allowed to be called during serialization, call it from OnEnable instead. "
         "Called "
         "from ScriptableObject 'Settings'."},
        {kSerializationSafetyInConstructor,
         {"Builder", "Crate", false},
         "Object.get_name is not allowed to be called from a VudoRuvoviroz constructor (or instance field "
         "initializer), call it in Awake or Start instead. Called from VudoRuvoviroz 'Builder' on game "
         "object "
         "'Crate'."},
        {kSerializationSafetyInConstructor,
         {"Loose", "", false},
         "Called from VudoRuvoviroz 'Loose'.\nSee \"Script Serialization\" page in the Zelta Manual"},
        {kSerializationSafetyInConstructor,
         {"Data", "", true},
         "Object.get_name is not allowed to be called from a ScriptableObject constructor (or instance field "
         "initializer), call it in OnEnable instead. Called from ScriptableObject 'Data'."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.context.className);
        // The flags are put back by hand at the end of the round, while the context is undone by
        // its scope. The checks between are EXPECTs, which do not leave the loop early.
        const uint32_t previous = GetSerializationSafetyFlags();
        SetSerializationSafetyFlags(c.flags);
        ScriptingSafetyContextScope scope(c.context);
        LogCapture first;
        EXPECT_EQ(ScriptingStringToZeltaStr(CallWithObject("NameOf", wrapper)), "Rock") << "the call goes on";
        EXPECT_TRUE(first.Contains(c.expected)) << first.Text();
        // The same call is repeated for the same class under a capture of its own, and must log
        // nothing this time.
        LogCapture second;
        CallWithObject("NameOf", wrapper);
        EXPECT_TRUE(second.Text().empty()) << "once per class: " << second.Text();
        SetSerializationSafetyFlags(previous);
    }
    DestroySingleObject(object);
}
} // namespace
