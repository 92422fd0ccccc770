#pragma once
// How managed exceptions and managed stack traces reach the engine's log.
#include <cstdint>

#include "Runtime/Core/ZeltaStr.h"
#include "Runtime/Scripting/ScriptingTypes.h"

namespace Scripting
{
// Logs the exception as one entry of type exception with its managed stack trace, its first file and
// line, tied to `instanceID`; `prefix` (may be null) goes before the message.
void LogException(MonoObject* exception, int32_t instanceID, const char* prefix);

// These raise a managed exception in the managed caller of an internal call and do not return.
// Call them last, once every native object of the call has been destroyed.
[[noreturn]] void RaiseNullExceptionObject(MonoObject* object);
[[noreturn]] void RaiseNullException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseArgumentException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseManagedException(const char* nameSpace, const char* name, const char* message);

// A new object of `klass` with its default constructor run. A constructor that throws is logged and
// `constructorFailed` set; the object is then still returned (it exists, half made).
struct CreatedObject
{
    MonoObject* object = nullptr;
    bool constructorFailed = false;
};
CreatedObject RuntimeCreateAndInitObjectLogException(MonoClass* klass);
} // namespace Scripting

// The core assembly's post-processing of a trace (the input unchanged when it is not loaded).
ZeltaStr PostprocessStacktrace(const char* text);
// The first " (at FILE:LINE)" location of a trace; an absolute path is skipped for the first
// relative one after it when there is one. False when the trace has no location.
bool ExceptionToLineAndPath(const char* trace, int& line, ZeltaStr& path);

// The log preprocessor that gives every message logged while managed code runs on this thread its
// managed stack trace and the file and line of its managed caller.
void InstallScriptingLogPreprocessor();
void RemoveScriptingLogPreprocessor();
