#pragma once
// The check every internal call makes first: engine calls are allowed on the main thread outside
// serialization and managed constructors. Misuse from serialization or a constructor is reported
// once per managed class; a call from another thread is reported and raises
// System.ArgumentException in the managed caller.
#include <cstddef>
#include <cstdint>

#include "Runtime/Scripting/ScriptingTypes.h"

// What a managed constructor or a read is running for, so that a report can name it. Set by whoever
// constructs script objects or reads their fields.
struct ScriptingSafetyContext
{
    const char* className = "";      // the managed class being constructed or read
    const char* gameObjectName = ""; // empty for scriptable objects or behaviours without one
    bool isScriptableObject = false;
};

// Sets this thread's context for its lifetime and restores the previous one.
class ScriptingSafetyContextScope
{
public:
    explicit ScriptingSafetyContextScope(const ScriptingSafetyContext& context);
    ~ScriptingSafetyContextScope();
    ScriptingSafetyContextScope(const ScriptingSafetyContextScope&) = delete;
    ScriptingSafetyContextScope& operator=(const ScriptingSafetyContextScope&) = delete;

private:
    const ScriptingSafetyContext* m_Previous;
};

enum class ScriptingCallCheck
{
    kAllowed,
    kReported,    // misuse from serialization or a constructor: logged, the call goes on
    kWrongThread, // the caller must raise the exception (ThreadAndSerializationSafeCheckRaise)
};

// Checks the calling thread for the internal call `name` ("Debug.Log").
ScriptingCallCheck ThreadAndSerializationSafeCheck(const char* name);
// The text of the wrong-thread error for `name`.
const char* FormatWrongThreadError(const char* name, char* buffer, size_t size);
// Forgets which classes were reported (tests, domain reload).
void ResetThreadAndSerializationSafeCheckReports();

// The first statement of an internal call: reports misuse, and on a wrong thread raises the managed
// exception (before any native object of the call exists).
#define SCRIPTINGAPI_THREAD_AND_SERIALIZATION_CHECK(name)                                                    \
    do                                                                                                       \
    {                                                                                                        \
        if (ThreadAndSerializationSafeCheck(name) == ScriptingCallCheck::kWrongThread)                       \
            ThreadAndSerializationSafeCheckRaise(name);                                                      \
    } while (0)
[[noreturn]] void ThreadAndSerializationSafeCheckRaise(const char* name);
