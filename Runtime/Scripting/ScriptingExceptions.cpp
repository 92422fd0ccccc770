/*
 * Carries errors across the border between managed and native code in both directions. Exceptions
 * caught by native code are turned into text by managed helpers, given a file and line taken from
 * their trace, and written as one log entry. Ordinary messages logged while managed code is
 * running get a trace through the log preprocessor, which shares the same trace clean-up and
 * location search. In the other direction, the raise functions build a managed exception and
 * unwind into the managed caller. When a managed helper is missing or fails, the code falls back
 * to plainer text or a short error message instead of passing the failure on.
 */
#include "Runtime/Scripting/ScriptingExceptions.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogHandlers.h"
#include "Runtime/Mono/MonoHost.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
// Null gives an empty string. The UTF-8 buffer belongs to the runtime's allocator, so it is copied
// first and then released with mono_free.
ZeltaStr ToZeltaStr(MonoString* string)
{
    if (string == nullptr)
        return ZeltaStr();
    char* utf8 = mono_string_to_utf8(string);
    ZeltaStr result(utf8 != nullptr ? utf8 : "");
    mono_free(utf8);
    return result;
}

// Walks this thread's stack and stops at the first managed frame, because a nonzero return from
// the callback ends the walk.
bool HasManagedFrames()
{
    bool found = false;
    mono_stack_walk_no_il(
        [](MonoMethod*, int32_t, int32_t, mono_bool managed, void* data) -> mono_bool
        {
            if (managed)
            {
                *static_cast<bool*>(data) = true;
                return 1;
            }
            return 0;
        },
        &found);
    return found;
}

void ScriptingLogPreprocessor(const char*, ZeltaStr& strippedStackTrace, ZeltaStr& stackTrace, int,
                              ZeltaStr& file, int& line, int mode, int)
{
    // Exceptions already carry their own trace; only messages logged from managed code get one.
    if ((mode & kScriptingException) != 0 || !stackTrace.empty() || !IsMonoInitialized())
        return;
    // Each condition below guards the managed call: the helper must be loaded, the thread must
    // have a current domain and be known to the runtime, and there must be a managed frame worth
    // reporting. The stack walk comes last, after the cheaper tests.
    const ScriptingMethodMono extract = GetCoreScriptingClasses().extractStackTrace;
    if (extract.IsNull() || mono_domain_get() == nullptr || mono_thread_current() == nullptr ||
        !HasManagedFrames())
        return;
    ScriptingInvocation invocation(extract);
    // Without this, a failing helper would go through LogException and start a second log entry in
    // the middle of the one being prepared.
    invocation.logException = false;
    MonoObject* exception = nullptr;
    MonoString* trace = invocation.InvokeString(&exception);
    if (exception != nullptr)
    {
        printf_console("Failed to extract mono stacktrace from Log message\n");
        return;
    }
    stackTrace = PostprocessStacktrace(ToZeltaStr(trace).c_str());
    strippedStackTrace = stackTrace;
    ZeltaStr path;
    int foundLine = 0;
    // `file` and `line` keep the values the logging call supplied when the trace holds no
    // location.
    if (ExceptionToLineAndPath(stackTrace.c_str(), foundLine, path))
    {
        file = path;
        line = foundLine;
    }
}
} // namespace

// Returns the raw text when the helper is absent, throws or yields null, so a trace is not lost to
// a failed clean-up.
ZeltaStr PostprocessStacktrace(const char* text)
{
    const ScriptingMethodMono postprocess = GetCoreScriptingClasses().postprocessStacktrace;
    if (postprocess.IsNull() || !IsMonoInitialized())
        return ZeltaStr(text);
    ScriptingInvocation invocation(postprocess);
    invocation.logException = false;
    invocation.AddString(text);
    invocation.AddBoolean(true);
    MonoObject* exception = nullptr;
    MonoString* result = invocation.InvokeString(&exception);
    if (exception != nullptr || result == nullptr)
        return ZeltaStr(text);
    return ToZeltaStr(result);
}

// For a trace with " (at /build/Foo.cs:30)" followed by " (at Assets/Bar.cs:12)", the first match
// is kept provisionally, then replaced by Assets/Bar.cs and 12. If no relative path follows,
// /build/Foo.cs and 30 stand. `line` and `path` are untouched when the result is false.
bool ExceptionToLineAndPath(const char* trace, int& line, ZeltaStr& path)
{
    bool found = false;
    for (const char* at = std::strstr(trace, " (at "); at != nullptr; at = std::strstr(at + 1, " (at "))
    {
        // Skips the five characters of " (at ".
        const char* start = at + 5;
        const char* end = std::strchr(start, ')');
        if (end == nullptr)
            break;
        // Searches backwards from the parenthesis so that the last colon separates path and line;
        // earlier colons remain part of the path.
        const char* colon = end;
        while (colon > start && *colon != ':')
            --colon;
        // No colon, or nothing before it: this is not a usable location, so the search moves on.
        // It also means that `candidate` is not empty below.
        if (colon == start)
            continue;
        const ZeltaStr candidate(start, size_t(colon - start));
        // atoi stops at the closing parenthesis, so the number needs no copy of its own.
        const int candidateLine = std::atoi(colon + 1);
        if (!found)
        {
            path = candidate;
            line = candidateLine;
            found = true;
            // An absolute path outside the project: a later frame in the project's own files is
            // the more useful place to show.
            if (candidate.empty() || candidate[0] != '/')
                break;
        }
        else if (candidate[0] != '/')
        {
            path = candidate;
            line = candidateLine;
            break;
        }
    }
    return found;
}

namespace Scripting
{
void LogException(MonoObject* exception, int32_t instanceID, const char* prefix)
{
    if (exception == nullptr)
        return;
    ZeltaStr message;
    ZeltaStr trace;
    const ScriptingMethodMono extract = GetCoreScriptingClasses().extractStringFromExceptionInternal;
    if (!extract.IsNull())
    {
        MonoString* managedMessage = nullptr;
        MonoString* managedTrace = nullptr;
        // The two strings are out parameters: the runtime gets the addresses of the locals and the
        // managed method fills them in.
        void* arguments[] = {exception, &managedMessage, &managedTrace};
        MonoObject* inner = nullptr;
        // Invoked directly rather than through ScriptingInvocation, whose default handling of an
        // exception is to call LogException, which would lead straight back here.
        mono_runtime_invoke(extract.method, nullptr, arguments, &inner);
        // The helper itself threw. Only the class name of the new exception is reported, since
        // asking for its text would run the same helper again.
        if (inner != nullptr)
        {
            ErrorStringObjectID(
                Format("Couldn't extract exception string from exception (another exception of class "
                       "'%s' was thrown while processing the stack trace)",
                       mono_class_get_name(mono_object_get_class(inner))),
                instanceID);
            return;
        }
        message = ToZeltaStr(managedMessage);
        trace = PostprocessStacktrace(ToZeltaStr(managedTrace).c_str());
    }
    else
    {
        // Before the core assembly is loaded: the exception's own text is all there is.
        MonoObject* inner = nullptr;
        message = ToZeltaStr(mono_object_to_string(exception, &inner));
    }
    if (prefix != nullptr && prefix[0] != '\0')
        message = ZeltaStr(prefix) + message;

    DebugStringToFileData data;
    ZeltaStr path;
    int line = 0;
    data.message = message.c_str();
    data.strippedStackTrace = trace.c_str();
    data.stackTrace = trace.c_str();
    data.file = "";
    if (ExceptionToLineAndPath(trace.c_str(), line, path))
    {
        data.file = path.c_str();
        data.line = line;
    }
    // This mode makes ScriptingLogPreprocessor leave the entry alone; otherwise an exception with
    // an empty trace would be given the stack of the code that logs it.
    data.mode = kScriptingException;
    data.instanceID = instanceID;
    DebugStringToFile(data);
}

void RaiseManagedException(const char* nameSpace, const char* name, const char* message)
{
    // The engine's own exception classes live in the core assembly, not in the class library: looked
    // up in the class library, the runtime would abort on the missing class.
    MonoImage* image = mono_get_corlib();
    MonoClass* engineException = GetCoreScriptingClasses().zeltaException;
    // Compares the first 11 characters, the length of "ZeltaEngine", so nested namespaces such as
    // "ZeltaEngine.Audio" match as well.
    if (engineException != nullptr && std::strncmp(nameSpace, "ZeltaEngine", 11) == 0)
        image = mono_class_get_image(engineException);
    MonoException* exception = mono_exception_from_name_msg(image, nameSpace, name, message);
    mono_raise_exception(exception);
    std::abort(); // mono_raise_exception unwinds into managed code and never comes back
}

// The object is not examined; the exception is raised with an empty message whatever is passed.
void RaiseNullExceptionObject(MonoObject*)
{
    RaiseManagedException("System", "NullReferenceException", "");
}

void RaiseNullException(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    ZeltaStr text = VFormat(format, arguments);
    va_end(arguments);
    // The message is copied into the managed exception; nothing native may outlive this frame.
    MonoException* exception =
        mono_exception_from_name_msg(mono_get_corlib(), "System", "NullReferenceException", text.c_str());
    text = ZeltaStr();
    mono_raise_exception(exception);
    std::abort();
}

void RaiseArgumentException(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    ZeltaStr text = VFormat(format, arguments);
    va_end(arguments);
    MonoException* exception =
        mono_exception_from_name_msg(mono_get_corlib(), "System", "ArgumentException", text.c_str());
    // Emptied by hand because the raise below leaves this frame without running the destructor of
    // `text`.
    text = ZeltaStr();
    mono_raise_exception(exception);
    std::abort();
}

// A null class or a failed allocation gives a null object with `constructorFailed` still false, so
// callers have to test both fields.
CreatedObject RuntimeCreateAndInitObjectLogException(MonoClass* klass)
{
    CreatedObject created;
    if (klass == nullptr)
        return created;
    created.object = mono_object_new(mono_domain_get(), klass);
    if (created.object == nullptr)
        return created;
    // Looks for a constructor without parameters.
    ScriptingInvocation constructor(created.object,
                                    ScriptingMethodMono{mono_class_get_method_from_name(klass, ".ctor", 0)});
    if (constructor.method().IsNull())
    {
        // No default constructor of its own (a value-less class): the runtime's default applies.
        mono_runtime_object_init(created.object);
        return created;
    }
    MonoObject* exception = nullptr;
    // `logException` keeps its default of true, so Invoke has already logged a failure; the local
    // only tells whether there was one.
    constructor.Invoke(&exception);
    created.constructorFailed = exception != nullptr;
    return created;
}
} // namespace Scripting

void InstallScriptingLogPreprocessor()
{
    RegisterLogPreprocessor(ScriptingLogPreprocessor);
}

// Clears the slot only while it still holds this preprocessor, so one that was registered later by
// other code stays in place.
void RemoveScriptingLogPreprocessor()
{
    if (GetLogPreprocessor() == ScriptingLogPreprocessor)
        RegisterLogPreprocessor(nullptr);
}
