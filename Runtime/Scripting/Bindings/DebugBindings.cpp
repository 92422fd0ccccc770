// Internal calls of ZeltaEngine.Debug.
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Scripting/RegisterAllInternalCalls.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjectAccess.h"
#include "Runtime/Scripting/ThreadAndSerializationSafeCheck.h"

namespace
{
// The managed LogType values.
enum ManagedLogType
{
    kManagedError = 0,
    kManagedAssert = 1,
    kManagedWarning = 2,
    kManagedLog = 3,
};

int ModeForManagedLogType(int type)
{
    switch (type)
    {
    case kManagedError:
        return kScriptingError;
    case kManagedAssert:
        return kScriptingAssertion;
    case kManagedWarning:
        return kScriptingWarning;
    default:
        return kScriptingLog;
    }
}

// Logging is allowed from any thread and from constructors: it touches no engine object.
void Debug_CUSTOM_Internal_Log(int32_t type, MonoString* message, MonoObject* context)
{
    const ZeltaStr text = ScriptingStringToZeltaStr(message);
    // The file and line are the managed caller's: the log preprocessor fills them from the trace.
    DebugStringToFile(text.c_str(), 0, "", 0, ModeForManagedLogType(type), GetManagedInstanceID(context));
}

void Debug_CUSTOM_Internal_LogException(MonoObject* exception, MonoObject* context)
{
    Scripting::LogException(exception, GetManagedInstanceID(context), nullptr);
}
} // namespace

void ExportDebugBindings()
{
    static const char* const kNames[] = {
        "ZeltaEngine.Debug::Internal_Log",
        "ZeltaEngine.Debug::Internal_LogException",
        nullptr,
    };
    static const void* const kFunctions[] = {
        reinterpret_cast<const void*>(&Debug_CUSTOM_Internal_Log),
        reinterpret_cast<const void*>(&Debug_CUSTOM_Internal_LogException),
        nullptr,
    };
    RegisterInternalCallTable(kNames, kFunctions);
}
