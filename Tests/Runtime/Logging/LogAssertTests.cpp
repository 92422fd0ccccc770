/*
 * Pins down what becomes of a logged message: its mode bits select a log type, a preprocessor may
 * supply stack traces, and the result goes to the console, the cleaned log, the console hook and
 * the listeners. The hooks are plain functions, so the ones here record their calls in file-level
 * variables that the tests reset before use. LogTest captures the console and resets the global
 * hooks, while the tests unregister their own listeners. Expected texts are compared byte for byte
 * in many places, so a change of spacing in the output shows up here.
 */
#include "Runtime/Logging/LogAssert.h"

#include <string>
#include <vector>

#include "Tests/Runtime/Logging/LogTestSupport.h"

// The same bits are classified twice. LogModeToLogType gives the type that listeners see and that
// selects the stack trace setting, while LogModeToConsoleType gives the one passed to the entry
// handler.
TEST(LogModeToLogType, ExceptionBitsWinThenErrorAssertWarningLog)
{
    struct Case
    {
        int mode;
        LogType logType;
        LogType consoleType;
    };
    // The two results may differ: 0x1000 is a warning for listeners but an error for the console,
    // and mode 0 is a plain log against an error. Where several bits are set, precedence decides,
    // so 0x20000 | 0x1 is an exception and not an error.
    const Case cases[] = {
        {0x20000 | 0x1, kLogTypeException, kLogTypeError},
        {0x20000, kLogTypeException, kLogTypeError},
        {kError, kLogTypeError, kLogTypeError},
        {kAssert, kLogTypeAssert, kLogTypeAssert},
        {kLog, kLogTypeLog, kLogTypeLog},
        {0x200, kLogTypeWarning, kLogTypeWarning},
        {0x80, kLogTypeWarning, kLogTypeWarning},
        {0x1000, kLogTypeWarning, kLogTypeError},
        {0, kLogTypeLog, kLogTypeError},
        {0x100000, kLogTypeError, kLogTypeError},
        {0x200000, kLogTypeAssert, kLogTypeAssert},
        {0x400, kLogTypeLog, kLogTypeLog},
        {0x8011, kLogTypeError, kLogTypeError},
        {0x2 | 0x4, kLogTypeAssert, kLogTypeLog},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.logType, LogModeToLogType(c.mode)) << "mode " << c.mode;
        EXPECT_EQ(c.consoleType, LogModeToConsoleType(c.mode)) << "mode " << c.mode;
    }
}

using LogConsoleFormat = LogTest;

TEST_F(LogConsoleFormat, ExactBytesByModeStackTraceTypeAndErrorNumber)
{
    struct Case
    {
        int mode;
        StackTraceLogType stackTraceType;
        int errorNumber;
        const char* file;
        int line;
        const char* expected;
    };
    // The short form is the message and a line break. The long form adds the stack trace, a space,
    // a line break and the source position in brackets, so an empty trace leaves a line holding
    // just one space. The error number appears in the long form when it is not zero, negative
    // values included; the short form drops it, as the row with 7 and None shows.
    const Case cases[] = {
        {kError, kStackTraceLogScriptOnly, 0, "a", 12, "msg\n \n(Filename: a Line: 12)\n\n"},
        {kError, kStackTraceLogNone, 0, "a", 12, "msg\n"},
        {kLog, kStackTraceLogNone, 0, "a", 12, "msg\n"},
        // Warnings and script errors take the long form whatever the setting.
        {kScriptingWarning, kStackTraceLogNone, 0, "a", 12, "msg\n \n(Filename: a Line: 12)\n\n"},
        {kScriptingError, kStackTraceLogNone, 0, "b/c", 3, "msg\n \n(Filename: b/c Line: 3)\n\n"},
        {kError, kStackTraceLogScriptOnly, 7, "a", 12, "msg\n \n(Error: 7 Filename: a Line: 12)\n\n"},
        {kError, kStackTraceLogNone, 7, "a", 12, "msg\n"},
        {kError, kStackTraceLogFull, 0, "a", 12,
         "msg\nStacktrace is not supported on this platform. \n(Filename: a Line: 12)\n\n"},
        {kError | kDontExtractStacktrace, kStackTraceLogFull, 0, "a", 12,
         "msg\n \n(Filename: a Line: 12)\n\n"},
        {kAssert, kStackTraceLogScriptOnly, -3, "", 0, "msg\n \n(Error: -3 Filename:  Line: 0)\n\n"},
    };
    for (const Case& c : cases)
    {
        // A fresh stream for each row lets the comparison cover the whole output.
        CapturedStream console;
        SetConsoleFile(console.File());
        // Only the type this mode maps to is changed, so the row also checks that the setting is
        // looked up by that type.
        SetStackTraceLogType(LogModeToLogType(c.mode), c.stackTraceType);
        DebugStringToFile("msg", c.errorNumber, c.file, c.line, c.mode);
        EXPECT_EQ(c.expected, console.Text())
            << "mode " << c.mode << " stack trace type " << c.stackTraceType;
        // The form without a log type resets all types, which undoes the single change above.
        SetStackTraceLogType(kStackTraceLogScriptOnly);
    }
}

TEST_F(LogConsoleFormat, RecordWithoutStackTraceStringHasNoLineBreak)
{
    DebugStringToFileData data;
    data.message = "plain";
    // Null is not the same as an empty trace: the position then follows the message on the same
    // line, and one line break ends the record instead of two.
    data.stackTrace = nullptr;
    data.strippedStackTrace = nullptr;
    data.file = "f";
    data.line = 4;
    data.mode = kError;
    DebugStringToFile(data);
    EXPECT_EQ("plain (Filename: f Line: 4)\n", Console());
}

TEST_F(LogConsoleFormat, MacrosNameTheEngineSourceFile)
{
    ErrorString("from the macro");
    const std::string text = Console();
    // The path is expected without its extension. The line number is left out of the comparison so
    // that edits above the macro call do not break the test.
    EXPECT_NE(std::string::npos, text.find("(Filename: Tests/Runtime/Logging/LogAssertTests Line: "));
}

namespace
{
// One recorded listener call. The strings are copies, because the pointers a listener receives
// need not outlive the call.
struct Received
{
    int listener;
    std::string message;
    std::string stripped;
    LogType logType;
    bool isMainThread;
};
std::vector<Received> gReceived;

void FirstListener(const char* message, const char* stripped, LogType logType, bool isMainThread)
{
    gReceived.push_back({1, message, stripped, logType, isMainThread});
}
void SecondListener(const char* message, const char* stripped, LogType logType, bool isMainThread)
{
    gReceived.push_back({2, message, stripped, logType, isMainThread});
}
// Records first and logs afterwards. If the inner message were delivered, it would come back here
// and the recursion would not end.
void LoggingListener(const char* message, const char*, LogType, bool)
{
    gReceived.push_back({3, message, "", kLogTypeLog, false});
    ErrorString("logged from inside a listener");
}
void NoOpListener(const char*, const char*, LogType, bool) {}
} // namespace

using LogListeners = LogTest;

TEST_F(LogListeners, CalledInRegistrationOrderWithMessageStrippedTraceAndType)
{
    gReceived.clear();
    // The second listener is registered first, so the expected order 2, 1 can only come from the
    // order of registration.
    ASSERT_TRUE(RegisterLogMessageCallback(SecondListener));
    ASSERT_TRUE(RegisterLogMessageCallback(FirstListener));
    // Only warnings get full traces; plain logs keep the ScriptOnly setting from SetUp.
    SetStackTraceLogType(kLogTypeWarning, kStackTraceLogFull);
    DebugStringToFile("hello", 0, "x", 1, kScriptingWarning);
    UnregisterLogMessageCallback(SecondListener);
    DebugStringToFile("again", 0, "x", 1, kLog);
    UnregisterLogMessageCallback(FirstListener);
    DebugStringToFile("nobody", 0, "x", 1, kLog);

    // Two calls for "hello", one for "again" after the first removal and none for "nobody". The
    // assertion also protects the indexing below.
    ASSERT_EQ(3u, gReceived.size());
    EXPECT_EQ(2, gReceived[0].listener);
    EXPECT_EQ(1, gReceived[1].listener);
    EXPECT_EQ("hello", gReceived[1].message);
    EXPECT_EQ("Stacktrace is not supported on this platform.", gReceived[1].stripped);
    EXPECT_EQ(kLogTypeWarning, gReceived[1].logType);
    EXPECT_TRUE(gReceived[1].isMainThread);
    EXPECT_EQ(1, gReceived[2].listener);
    EXPECT_EQ("again", gReceived[2].message);
    // With ScriptOnly and no preprocessor there is nothing to fill the trace, so listeners get an
    // empty string and not null.
    EXPECT_EQ("", gReceived[2].stripped);
}

TEST_F(LogListeners, MessageLoggedFromInsideAListenerIsDropped)
{
    gReceived.clear();
    SetStackTraceLogType(kStackTraceLogNone);
    ASSERT_TRUE(RegisterLogMessageCallback(LoggingListener));
    DebugStringToFile("outer", 0, "x", 1, kLog);
    UnregisterLogMessageCallback(LoggingListener);
    ASSERT_EQ(1u, gReceived.size());
    EXPECT_EQ("outer", gReceived[0].message);
    // The inner error is missing here too, so the guard drops a nested message altogether and does
    // not merely skip the listeners.
    EXPECT_EQ("outer\n", Console());
    // The guard is released afterwards: the next message goes through.
    DebugStringToFile("next", 0, "x", 1, kLog);
    EXPECT_EQ("outer\nnext\n", Console());
}

TEST_F(LogListeners, SixtyFifthRegistrationIsRefusedWithAnError)
{
    // The same function may be registered repeatedly, and each registration takes a slot.
    // AddCleanLogEntryHandler differs: it refuses a duplicate.
    for (int i = 0; i < kMaxLogCallback; ++i)
        ASSERT_TRUE(RegisterLogMessageCallback(NoOpListener));
    EXPECT_FALSE(RegisterLogMessageCallback(FirstListener));
    EXPECT_FALSE(IsLogMessageCallbackRegistered(FirstListener));
    // One removal for each registration, after which no entry may be left.
    for (int i = 0; i < kMaxLogCallback; ++i)
        UnregisterLogMessageCallback(NoOpListener);
    EXPECT_FALSE(IsLogMessageCallbackRegistered(NoOpListener));
    EXPECT_NE(std::string::npos, Console().find("Callback registration failed. Increase kMaxCallback."));
}

namespace
{
std::vector<std::string> gCleanLines;
std::vector<LogType> gCleanTypes;

// Formats at once, since the argument list is valid only during the call. Text beyond 255
// characters would be cut off, far more than these messages need.
void RecordingCleanHandler(LogType logType, const char* format, va_list arguments)
{
    char text[256];
    vsnprintf(text, sizeof(text), format, arguments);
    gCleanLines.push_back(text);
    gCleanTypes.push_back(logType);
}

std::vector<std::string> gEntryLines;
std::vector<LogType> gEntryTypes;
// The answer the entry handler gives: true lets the line through to the console, false holds it
// back.
bool gEntryResult = true;

bool RecordingEntryHandler(LogType logType, const char* format, va_list arguments)
{
    char text[256];
    vsnprintf(text, sizeof(text), format, arguments);
    gEntryLines.push_back(text);
    gEntryTypes.push_back(logType);
    return gEntryResult;
}

// One recorded call of the console hook, with owned copies of the strings so that they can be
// checked after logging has returned.
struct ToConsoleCall
{
    std::string message;
    int errorNumber;
    std::string file;
    int line;
    int mode;
    int instanceID;
    int identifier;
    LogCallback callback;
};
std::vector<ToConsoleCall> gToConsole;

void RecordingToConsole(const char* message, int errorNumber, const char* file, int line, int mode,
                        int instanceID, int identifier, LogCallback callback)
{
    gToConsole.push_back({message, errorNumber, file, line, mode, instanceID, identifier, callback});
}

// Only its address matters: the test checks that the pointer reaches the hook unchanged.
void SomeLogCallback(const char*) {}

// Answers through its reference parameters. File and line replace those of the logging call, and
// the message is built into the stripped trace so that a test can tell which message it was made
// for.
void FillingPreprocessor(const char* message, ZeltaStr& stripped, ZeltaStr& full, int, ZeltaStr& file,
                         int& line, int, int)
{
    stripped = ZeltaStr("stripped of ") + message;
    full = "at Game.Update()\nat Game.Tick()";
    file = "Assets/Game.cs";
    line = 42;
}
int gPreprocessorCalls = 0;
// Counts before it logs, so a nested call would show up as an extra count.
void LoggingPreprocessor(const char*, ZeltaStr& stripped, ZeltaStr& full, int, ZeltaStr&, int&, int, int)
{
    ++gPreprocessorCalls;
    ErrorString("no trace available");
    stripped = full = "trace";
}
} // namespace

using LogHooks = LogTest;

TEST_F(LogHooks, CleanLogLinesGoToTheCleanedFileAndEveryHandlerInOrder)
{
    gCleanLines.clear();
    gCleanTypes.clear();
    CapturedStream cleaned;
    // The stream still belongs to the local object, which reads it after the release below and
    // closes it in its destructor.
    InitializeCleanedLogFile(cleaned.File());
    ASSERT_TRUE(AddCleanLogEntryHandler(RecordingCleanHandler));
    EXPECT_FALSE(AddCleanLogEntryHandler(RecordingCleanHandler)); // already there

    DebugStringToFile("first", 0, "x", 1, kError);
    DebugStringToFile("second", 7, "x", 1, kScriptingWarning);
    RemoveCleanLogEntryHandler(RecordingCleanHandler);
    DebugStringToFile("third", 0, "x", 1, kLog);

    // A cleaned entry is the message, the error number if not zero, and an empty line. Source
    // position and trace are left out, even for the script warning whose console form is long. The
    // handler was removed before "third", so it has one entry fewer than the file.
    EXPECT_EQ("first\n\nsecond (Error: 7)\n\nthird\n\n", cleaned.Text());
    EXPECT_EQ((std::vector<std::string>{"first\n\n", "second (Error: 7)\n\n"}), gCleanLines);
    EXPECT_EQ((std::vector<LogType>{kLogTypeError, kLogTypeWarning}), gCleanTypes);

    // Released at shut-down: nothing more reaches the file.
    ReleaseLogHandlers();
    DebugStringToFile("fourth", 0, "x", 1, kLog);
    EXPECT_EQ(nullptr, GetCleanedLogFile());
    EXPECT_EQ("first\n\nsecond (Error: 7)\n\nthird\n\n", cleaned.Text());
}

TEST_F(LogHooks, EntryHandlerSeesConsoleTypeAndMaySuppressTheLine)
{
    gEntryLines.clear();
    gEntryTypes.clear();
    SetStackTraceLogType(kStackTraceLogNone);
    SetLogEntryHandler(RecordingEntryHandler);
    gEntryResult = false;
    // These bits mean an exception to listeners but an error to the console, so the recorded
    // kLogTypeError shows which of the two the handler is given.
    DebugStringToFile("hidden", 0, "x", 1, 0x20000 | kError);
    // Direct console output passes through the same handler, with the debug type, and can be
    // suppressed as well.
    printf_console("plain %d\n", 5);
    gEntryResult = true;
    DebugStringToFile("shown", 0, "x", 1, kLog);
    EXPECT_EQ("shown\n", Console());
    // The handler sees the suppressed lines too, already formatted and with their line break.
    EXPECT_EQ((std::vector<std::string>{"hidden\n", "plain 5\n", "shown\n"}), gEntryLines);
    EXPECT_EQ((std::vector<LogType>{kLogTypeError, kLogTypeDebug, kLogTypeLog}), gEntryTypes);
}

TEST_F(LogHooks, LogToConsoleGetsMessageWithStrippedTraceAndEveryField)
{
    gToConsole.clear();
    RegisterLogToConsole(RecordingToConsole);
    SetStackTraceLogType(kLogTypeError, kStackTraceLogFull);
    // The numeric fields all hold different values, so swapped arguments would be noticed.
    DebugStringToFile("boom", 9, "Runtime/Graphics/Transform", 77, kError, 1234, 5, SomeLogCallback);
    UnregisterLogToConsole();
    DebugStringToFile("unseen", 0, "x", 1, kError);
    ASSERT_EQ(1u, gToConsole.size());
    const ToConsoleCall& call = gToConsole[0];
    // The hook has no trace parameter; the stripped trace is joined to the message by a line
    // break.
    EXPECT_EQ("boom\nStacktrace is not supported on this platform.", call.message);
    EXPECT_EQ(9, call.errorNumber);
    EXPECT_EQ("Runtime/Graphics/Transform", call.file);
    EXPECT_EQ(77, call.line);
    EXPECT_EQ(kError, call.mode);
    EXPECT_EQ(1234, call.instanceID);
    EXPECT_EQ(5, call.identifier);
    EXPECT_EQ(&SomeLogCallback, call.callback);
}

TEST_F(LogHooks, PreprocessorFillsScriptStackTracesOnlyForScriptOnlyTypes)
{
    gReceived.clear();
    RegisterLogPreprocessor(FillingPreprocessor);
    ASSERT_TRUE(RegisterLogMessageCallback(FirstListener));
    DebugStringToFile("script", 0, "Runtime/Mono/Foo", 1, kScriptingError);
    // Script errors and native errors share this type, so the setting alone separates the two
    // messages.
    SetStackTraceLogType(kLogTypeError, kStackTraceLogNone);
    DebugStringToFile("native", 0, "Runtime/Mono/Foo", 2, kError);
    UnregisterLogMessageCallback(FirstListener);

    // The console prints the full trace with the replaced file and line, while listeners get the
    // stripped one. The second message carries no trace and takes the short form.
    EXPECT_EQ("script\nat Game.Update()\nat Game.Tick() \n(Filename: Assets/Game.cs Line: 42)\n\nnative\n",
              Console());
    ASSERT_EQ(2u, gReceived.size());
    EXPECT_EQ("stripped of script", gReceived[0].stripped);
    EXPECT_EQ("", gReceived[1].stripped);
}

// A preprocessor that logs used to be called again for its own message, without end; and the guard
// against that used to stay set, so that every later message on the thread lost its script trace.
TEST_F(LogHooks, MessageLoggedByThePreprocessorSkipsThePreprocessor)
{
    gPreprocessorCalls = 0;
    SetStackTraceLogType(kLogTypeError, kStackTraceLogScriptOnly);
    RegisterLogPreprocessor(LoggingPreprocessor);
    DebugStringToFile("outer", 0, "f", 1, kError);
    EXPECT_EQ(1, gPreprocessorCalls);
    const std::string text = Console();
    // The nested message comes first because it is logged while the outer one is still being
    // preprocessed. Its trace is empty, since no preprocessor ran for it.
    EXPECT_EQ(0u, text.find("no trace available\n \n(Filename: Tests/Runtime/Logging/LogAssertTests Line: "));
    EXPECT_NE(std::string::npos, text.find("outer\ntrace \n(Filename: f Line: 1)\n\n"));

    DebugStringToFile("next", 0, "f", 2, kError);
    // Exactly one more call: the guard was lifted after the first message, and the nested one
    // again did not count.
    EXPECT_EQ(2, gPreprocessorCalls);
    EXPECT_NE(std::string::npos, Console().find("next\ntrace \n(Filename: f Line: 2)\n\n"));
}

TEST_F(LogHooks, PreprocessorRunsForEveryMessage)
{
    gReceived.clear();
    RegisterLogPreprocessor(FillingPreprocessor);
    ASSERT_TRUE(RegisterLogMessageCallback(FirstListener));
    // Mode, file and line are the same each time, so only a fresh call for each message can yield
    // three different traces.
    for (const char* message : {"first", "second", "third"})
        DebugStringToFile(message, 0, "Runtime/Mono/Foo", 1, kScriptingError);
    UnregisterLogMessageCallback(FirstListener);
    ASSERT_EQ(3u, gReceived.size());
    EXPECT_EQ("stripped of first", gReceived[0].stripped);
    EXPECT_EQ("stripped of second", gReceived[1].stripped);
    EXPECT_EQ("stripped of third", gReceived[2].stripped);
}

using LogRepeating = LogTest;

TEST_F(LogRepeating, SameTextAndModeIsLoggedOnceUntilCleared)
{
    SetStackTraceLogType(kStackTraceLogNone);
    LogRepeatingStringWithFlags("once", kLog);
    LogRepeatingStringWithFlags("once", kLog);
    LogRepeatingStringWithFlags("once", kScriptingLog); // another mode is another message
    LogRepeatingStringWithFlags("twice", kLog);
    // "once" appears twice because it was logged under two modes; the repeat with the same mode is
    // missing.
    EXPECT_EQ("once\nonce\ntwice\n", Console());
    ClearRepeatingLogMessageState();
    LogRepeatingStringWithFlags("once", kLog);
    EXPECT_EQ("once\nonce\ntwice\nonce\n", Console());
}

TEST_F(LogRepeating, RepeatedMessageHasNoSourceFile)
{
    LogRepeatingStringWithFlags("where", kError);
    EXPECT_EQ("where\n \n(Filename:  Line: 0)\n\n", Console());
}
